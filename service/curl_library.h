#pragma once

// libcurl, loaded by the first request rather than when the program starts.
// With the TLS, LDAP and Kerberos libraries it brings along, linking it costs
// the window a fifth of its start-up time and 5 MiB before it has shown
// anything, and a session that never sends a request needs none of it.

#include <curl/curl.h>

namespace quorvane {

// The entry points of libcurl that the transport uses.
struct CurlLibrary {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_global_cleanup) globalCleanup;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_reset) easyReset;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
};

// Loads libcurl at the first call and keeps it for the life of the process.
// Nothing when it cannot be loaded; that is said once, on standard error, and
// every request then fails as one that got no answer.
[[nodiscard]] const CurlLibrary* curlLibrary();

}  // namespace quorvane
