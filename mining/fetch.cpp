#include "mining/fetch.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "service/http_get.h"
#include "service/keyword_service.h"
#include "text/byte_text.h"

namespace quorvane::mining {
namespace {

// How often a wait looks for a stop request: well below what a person notices.
constexpr auto kStopPoll = std::chrono::milliseconds{20};
constexpr auto kLongestBackoff = std::chrono::milliseconds{60'000};

}  // namespace

// False when a stop was requested before the time came.
bool KeywordFetcher::waitUntil(Clock::time_point deadline) const {
  for (;;) {
    if (stopRequested()) return false;
    const auto now = Clock::now();
    if (now >= deadline) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, kStopPoll));
  }
}

std::optional<std::string> KeywordFetcher::fetch(std::string_view path, std::string_view keywordUtf8) {
  const std::string address = keywordAddressUtf8(path, keywordUtf8);
  auto backoff = m_settings.backoff;
  for (int attempt = 0; attempt <= m_settings.retries; ++attempt) {
    auto earliest = m_lastRequestEnd ? *m_lastRequestEnd + m_settings.pause : Clock::now();
    if (attempt > 0) {
      earliest = std::max(earliest, *m_lastRequestEnd + backoff);
      backoff = std::min(backoff * 2, kLongestBackoff);
    }
    if (!waitUntil(earliest)) return std::nullopt;
    auto answer = requestOnce(address);
    if (!answer) return std::nullopt;  // stopped
    m_lastRequestEnd = Clock::now();
    if (!answer->empty()) return answer;
  }
  return std::nullopt;
}

std::optional<std::string> KeywordFetcher::requestOnce(const std::string& address) {
  // The request runs on a thread of its own so that a stop does not wait for
  // a service that has gone quiet: the idle limit alone is 20 s.
  struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::string answer;
  };
  auto pending = std::make_shared<Pending>();
  ++m_requestsSent;
  std::thread worker([pending, address] {
    std::string answer = bytesToText(httpGet(address));
    const std::lock_guard lock(pending->mutex);
    pending->answer = std::move(answer);
    pending->finished = true;
    pending->done.notify_one();
  });
  std::unique_lock lock(pending->mutex);
  while (!pending->finished) {
    if (stopRequested()) {
      lock.unlock();
      worker.detach();
      m_requestAbandoned = true;
      return std::nullopt;
    }
    pending->done.wait_for(lock, kStopPoll);
  }
  lock.unlock();
  worker.join();
  return std::move(pending->answer);
}

}  // namespace quorvane::mining
