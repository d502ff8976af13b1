#include "library/cli/status_line.h"

namespace quorvane::library {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds{250};

}  // namespace

StatusLine::StatusLine(std::FILE* stream, bool live) : m_stream(stream), m_live(live), m_start(Clock::now()) {}

bool StatusLine::due() const { return m_live && (!m_shown || Clock::now() - m_lastDrawn >= kRedrawInterval); }

void StatusLine::show(const std::string& text) {
  if (!due()) return;
  m_lastDrawn = Clock::now();
  draw(text);
  m_shown = true;
}

void StatusLine::clear() {
  if (!m_shown) return;
  draw({});
  std::fputs("\r", m_stream);
  std::fflush(m_stream);
  m_shown = false;
}

// Over the line shown before, from its start, with blanks where the new text
// is shorter. The text is ASCII, so its bytes are its columns. No escape
// sequence: a Windows console shows those as text.
void StatusLine::draw(std::string_view text) {
  std::string drawn = "\r";
  drawn += text;
  if (text.size() < m_width) drawn.append(m_width - text.size(), ' ');
  m_width = text.size();
  std::fputs(drawn.c_str(), m_stream);
  std::fflush(m_stream);
}

double StatusLine::elapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

}  // namespace quorvane::library
