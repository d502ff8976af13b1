#include "batch/progress.h"

#include <cinttypes>

namespace quorvane::batch {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds{250};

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
    : m_output(stream), m_live(live), m_start(Clock::now()) {}

void ProgressDisplay::show(const CrawlStatus& status, std::uint64_t requests) {
  if (!m_live) return;
  const auto now = Clock::now();
  if (m_lineShown && now - m_lastDrawn < kRedrawInterval) return;
  m_lastDrawn = now;
  const double seconds = secondsOf(now - m_start);
  const double rate = seconds > 0 ? static_cast<double>(requests) / seconds : 0.0;
  char line[256];
  std::snprintf(line, sizeof line, "depth %d: %s keywords, %s left at this depth, %.1f requests/s, %s failed",
                status.depth, withThousands(status.written).c_str(), withThousands(status.leftAtDepth).c_str(), rate,
                withThousands(status.failures).c_str());
  draw(line);
  m_lineShown = true;
}

void ProgressDisplay::clear() {
  if (!m_lineShown) return;
  draw({});
  static_cast<void>(m_output.write("\r"));
  m_lineShown = false;
}

// Over the line shown before, from its start, with blanks where the new text
// is shorter. The line is ASCII, so its bytes are its columns. No escape
// sequence: a Windows console shows those as text unless a program turns
// them on.
void ProgressDisplay::draw(std::string_view text) {
  std::string drawn = "\r";
  drawn += text;
  if (text.size() < m_shownWidth) drawn.append(m_shownWidth - text.size(), ' ');
  m_shownWidth = text.size();
  // A display that cannot be written is no reason to stop the run.
  static_cast<void>(m_output.write(drawn));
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
