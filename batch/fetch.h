#pragma once

// One keyword request with the run's manners: a pause between two requests,
// retries after a growing wait, and a stop request that ends every wait at
// once, the request in flight included.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::batch {

struct FetchSettings {
  std::chrono::milliseconds pause{100};   // from the end of one request to the start of the next
  int retries = 2;                        // tries after the first
  std::chrono::milliseconds backoff{1000};  // before the first retry; doubled for each next one
};

class KeywordFetcher {
 public:
  explicit KeywordFetcher(FetchSettings settings) : m_settings(settings) {}

  // The service's answer for the UTF-8 keyword at `path`, cut at its first NUL
  // byte. Nothing when every try came back empty (no connection, time-out,
  // empty answer) or a stop was requested.
  [[nodiscard]] std::optional<std::string> fetch(std::string_view path, std::string_view keywordUtf8);

  [[nodiscard]] std::uint64_t requestsSent() const { return m_requestsSent; }
  // True when a stop left a request running: its thread still holds the HTTP
  // client, so the program must end without the usual clean-up.
  [[nodiscard]] bool requestAbandoned() const { return m_requestAbandoned; }

 private:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] std::optional<std::string> requestOnce(const std::string& address);

  FetchSettings m_settings;
  std::optional<Clock::time_point> m_lastRequestEnd;
  std::uint64_t m_requestsSent = 0;
  bool m_requestAbandoned = false;
};

}  // namespace quorvane::batch
