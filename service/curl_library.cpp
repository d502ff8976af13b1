/*
 * Opens libcurl by its soname at run time and fills a CurlLibrary with the address of each entry
 * point the transport calls. The result, or its absence, is cached in a function-local static, so
 * loading is tried once per process and a failure is reported once on standard error.
 */
#include "service/curl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <optional>

namespace quorvane {
namespace {

// The run-time name of libcurl's ABI 4, which every libcurl since 7.16 keeps.
constexpr const char* kCurlSoname = "libcurl.so.4";

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  // The cast gives each field its exact pointer type from curl.h.
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<CurlLibrary> load() {
  // Never closed: libcurl and the libraries it loads keep global state until
  // the process ends.
  void* library = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "quorvane: cannot load %s (%s); no request can be sent\n", kCurlSoname, dlerror());
    return std::nullopt;
  }
  CurlLibrary curl{};
  // The && chain stops at the first missing symbol, and the partly filled struct is then dropped.
  const bool complete = bind(library, "curl_global_init", curl.globalInit) &&
                        bind(library, "curl_global_cleanup", curl.globalCleanup) &&
                        bind(library, "curl_easy_init", curl.easyInit) &&
                        bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
                        bind(library, "curl_easy_reset", curl.easyReset) &&
                        bind(library, "curl_easy_setopt", curl.easySetopt) &&
                        bind(library, "curl_easy_perform", curl.easyPerform) &&
                        bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                        bind(library, "curl_slist_append", curl.slistAppend) &&
                        bind(library, "curl_slist_free_all", curl.slistFreeAll);
  if (!complete) {
    std::fprintf(stderr, "quorvane: %s lacks an entry point; no request can be sent\n", kCurlSoname);
    return std::nullopt;
  }
  return curl;
}

}  // namespace

const CurlLibrary* curlLibrary() {
  // A failed load is cached as nothing too, so it is never retried.
  static const std::optional<CurlLibrary> loaded = load();
  return loaded ? &*loaded : nullptr;
}

}  // namespace quorvane
