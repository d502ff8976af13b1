#include "service/keyword_service.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "service/code_page.h"
#include "service/http_address.h"
#include "service/http_get.h"
#include "text/byte_text.h"
#include "text/percent_encoding.h"

namespace quorvane {
namespace {

constexpr std::string_view kHttpScheme = "http://";

std::optional<std::string> g_serviceHost;

// U = the keyword in UTF-8; the answer is cut at its first NUL and brought
// back to GBK.
std::string requestKeyword(std::string_view path, std::string_view keywordGbk) {
  // A mistyped host must not turn into some other address: "host:port/"
  // would otherwise still reach the host with a doubled slash.
  if (!isServiceHost(serviceHost())) return {};
  const ByteString answer = httpGet(keywordAddress(path, keywordGbk));
  return utf8ToGbk(bytesToText(answer));
}

}  // namespace

void setServiceHost(std::string_view host) { g_serviceHost = std::string(host); }

std::string serviceHost() {
  if (!g_serviceHost) {
    const char* fromEnvironment = std::getenv(kServiceHostVariable);
    g_serviceHost = (fromEnvironment != nullptr && *fromEnvironment != '\0') ? std::string(fromEnvironment)
                                                                             : std::string(kDefaultServiceHost);
    if (!isServiceHost(*g_serviceHost)) {
      std::fprintf(stderr, "quorvane: %s=\"%s\" is not host or host:port; no request can reach the service\n",
                   kServiceHostVariable, g_serviceHost->c_str());
    }
  }
  return *g_serviceHost;
}

bool isServiceHost(std::string_view value) { return parseHostAndPort(value).has_value(); }

std::string keywordAddress(std::string_view path, std::string_view keywordGbk) {
  return keywordAddressUtf8(path, gbkToUtf8(keywordGbk));
}

std::string keywordAddressUtf8(std::string_view path, std::string_view keywordUtf8) {
  // Escaping every byte outside the unreserved set keeps "&", "=", "+", "#",
  // "%", blanks and line breaks of a keyword inside the one `word` value; the
  // service decodes it to the same UTF-8 bytes.
  return keywordAddressUtf8(serviceHost(), path, keywordUtf8);
}

std::string keywordAddressUtf8(std::string_view host, std::string_view path, std::string_view keywordUtf8) {
  const std::string word = text::percentEncode(keywordUtf8);
  return concatText({kHttpScheme, host, path, kKeywordQuery, word});
}

std::string requestRecommendedWords(std::string_view keywordGbk) {
  return requestKeyword(kRecommendedWordsPath, keywordGbk);
}

std::string requestVolumeStats(std::string_view keywordGbk) { return requestKeyword(kVolumeStatsPath, keywordGbk); }

}  // namespace quorvane
