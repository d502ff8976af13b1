#include "cli/status_line.h"

#include "cli/terminal_text.h"

namespace quorvane::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds{250};

}  // namespace

StatusLine::StatusLine(std::FILE* stream, bool live) : m_output(stream), m_live(live), m_start(Clock::now()) {}

bool StatusLine::due() const { return m_live && (!m_shown || Clock::now() - m_lastDrawn >= kRedrawInterval); }

void StatusLine::show(std::string_view text) {
  if (!due()) return;
  m_lastDrawn = Clock::now();
  draw(text);
  m_shown = true;
}

void StatusLine::clear() {
  if (!m_shown) return;
  draw({});
  static_cast<void>(m_output.write("\r"));
  m_shown = false;
}

// Over the line shown before, from its start, with blanks where the new text
// is shorter, counted in the columns the terminal shows (a Chinese character
// takes two, and three bytes). No escape sequence: a Windows console shows
// those as text unless a program turns them on.
void StatusLine::draw(std::string_view text) {
  std::string drawn = "\r";
  drawn += text;
  const std::size_t width = displayColumns(text);
  if (width < m_width) drawn.append(m_width - width, ' ');
  m_width = width;
  // A line that cannot be drawn is no reason to stop the work.
  static_cast<void>(m_output.write(drawn));
}

double StatusLine::elapsedSeconds() const { return std::chrono::duration<double>(elapsed()).count(); }

}  // namespace quorvane::cli
