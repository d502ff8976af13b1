#pragma once

// One keyword request with the run's manners: a pause between two requests,
// retries after a growing wait, and a stop request that ends every wait at
// once, the request in flight included. Where the stop comes from is the
// program's business: a signal for a command-line run, a button for a window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::mining {

struct FetchSettings {
  std::chrono::milliseconds pause{100};   // from the end of one request to the start of the next
  int retries = 2;                        // tries after the first
  std::chrono::milliseconds backoff{1000};  // before the first retry; doubled for each next one
};

class KeywordFetcher {
 public:
  // `stopRequested` is asked often, from this thread, while the fetcher waits.
  KeywordFetcher(FetchSettings settings, std::function<bool()> stopRequested)
      : m_settings(settings), m_stopRequested(std::move(stopRequested)) {}

  // The service's answer for the UTF-8 keyword at `path`, cut at its first NUL
  // byte. Nothing when every try came back empty (no connection, time-out,
  // empty answer) or a stop was requested.
  [[nodiscard]] std::optional<std::string> fetch(std::string_view path, std::string_view keywordUtf8);

  [[nodiscard]] bool stopRequested() const { return m_stopRequested(); }
  [[nodiscard]] std::uint64_t requestsSent() const { return m_requestsSent; }
  // True when a stop left a request running: its thread still holds the HTTP
  // client, so the program must end without the usual clean-up.
  [[nodiscard]] bool requestAbandoned() const { return m_requestAbandoned; }

 private:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] std::optional<std::string> requestOnce(const std::string& address);

  [[nodiscard]] bool waitUntil(Clock::time_point deadline) const;

  FetchSettings m_settings;
  std::function<bool()> m_stopRequested;
  std::optional<Clock::time_point> m_lastRequestEnd;
  std::uint64_t m_requestsSent = 0;
  bool m_requestAbandoned = false;
};

}  // namespace quorvane::mining
