#include "batch/progress.h"

#include <cinttypes>

namespace quorvane::batch {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds{250};
// Back to the line's start, and clear to its end.
constexpr const char* kEraseLine = "\r\x1b[K";

double secondsOf(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

ProgressDisplay::ProgressDisplay(std::FILE* stream, bool live)
    : m_stream(stream), m_live(live), m_start(Clock::now()) {}

void ProgressDisplay::show(const CrawlStatus& status, std::uint64_t requests) {
  if (!m_live) return;
  const auto now = Clock::now();
  if (m_lineShown && now - m_lastDrawn < kRedrawInterval) return;
  m_lastDrawn = now;
  const double seconds = secondsOf(now - m_start);
  const double rate = seconds > 0 ? static_cast<double>(requests) / seconds : 0.0;
  std::fprintf(m_stream, "%sdepth %d: %s keywords, %s left at this depth, %.1f requests/s, %s failed", kEraseLine,
               status.depth, withThousands(status.written).c_str(), withThousands(status.leftAtDepth).c_str(), rate,
               withThousands(status.failures).c_str());
  std::fflush(m_stream);
  m_lineShown = true;
}

void ProgressDisplay::clear() {
  if (!m_lineShown) return;
  std::fputs(kEraseLine, m_stream);
  std::fflush(m_stream);
  m_lineShown = false;
}

std::chrono::steady_clock::duration ProgressDisplay::elapsed() const { return Clock::now() - m_start; }

std::string summaryLine(std::uint64_t keywords, std::uint64_t requests, std::uint64_t failures,
                        std::chrono::steady_clock::duration elapsed) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", secondsOf(elapsed));
  return withThousands(keywords) + (keywords == 1 ? " keyword, " : " keywords, ") + withThousands(requests) +
         (requests == 1 ? " request, " : " requests, ") + withThousands(failures) + " failed, " + seconds;
}

}  // namespace quorvane::batch
