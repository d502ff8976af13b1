#pragma once

// The two requests to the keyword service. Each takes a GBK keyword and gives
// the service's whole answer as GBK text, or the empty text when the request
// fails.

#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view kRecommendedWordsPath = "/recomword/recomWordCache_findRecomWord.htm";
inline constexpr std::string_view kVolumeStatsPath = "/trade/wordPv_statistics.htm";
inline constexpr std::string_view kKeywordQuery = "?area_id=&word=";
inline constexpr std::string_view kDefaultServiceHost = "127.0.0.1:8765";

inline constexpr const char* kServiceHostVariable = "QUORVANE_SERVICE_HOST";

// "host" or "host:port". Unless set, the first request takes it from the
// environment variable QUORVANE_SERVICE_HOST, else kDefaultServiceHost. A
// value of the variable that is not a service host is reported once, on
// standard error; the requests then fail as to an unreachable host.
void setServiceHost(std::string_view host);
[[nodiscard]] std::string serviceHost();

// Whether `value` is "host" or "host:port" with nothing around it.
[[nodiscard]] bool isServiceHost(std::string_view value);

// "http://" + host + path + "?area_id=&word=" + the escaped UTF-8 keyword.
[[nodiscard]] std::string keywordAddress(std::string_view path, std::string_view keywordGbk);
// The same address for a keyword that is already UTF-8.
[[nodiscard]] std::string keywordAddressUtf8(std::string_view path, std::string_view keywordUtf8);
// The same at a host of the caller's choosing rather than serviceHost().
[[nodiscard]] std::string keywordAddressUtf8(std::string_view host, std::string_view path,
                                             std::string_view keywordUtf8);

[[nodiscard]] std::string requestRecommendedWords(std::string_view keywordGbk);
[[nodiscard]] std::string requestVolumeStats(std::string_view keywordGbk);

}  // namespace quorvane
