#include "library/cli/status_line.h"

namespace quorvane::library {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds{250};
// Back to the line's start, and clear to its end.
constexpr const char* kEraseLine = "\r\x1b[K";

}  // namespace

StatusLine::StatusLine(std::FILE* stream, bool live) : m_stream(stream), m_live(live), m_start(Clock::now()) {}

bool StatusLine::due() const { return m_live && (!m_shown || Clock::now() - m_lastDrawn >= kRedrawInterval); }

void StatusLine::show(const std::string& text) {
  if (!due()) return;
  m_lastDrawn = Clock::now();
  std::fprintf(m_stream, "%s%s", kEraseLine, text.c_str());
  std::fflush(m_stream);
  m_shown = true;
}

void StatusLine::clear() {
  if (!m_shown) return;
  std::fputs(kEraseLine, m_stream);
  std::fflush(m_stream);
  m_shown = false;
}

double StatusLine::elapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

}  // namespace quorvane::library
