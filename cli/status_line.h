#pragma once

// The status line of a long run, export or import: on a terminal only, on
// standard error, rewritten in place at most four times a second and removed
// before any other message. Its text is UTF-8, in the program's language.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/console.h"

namespace quorvane::cli {

class StatusLine {
 public:
  // `live`: draw the line (the stream is a terminal, no --quiet).
  StatusLine(std::FILE* stream, bool live);
  ~StatusLine() { clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  [[nodiscard]] bool live() const { return m_live; }
  // Whether show() would draw now: the caller may skip building the text.
  [[nodiscard]] bool due() const;
  // Shows the text unless the line was drawn less than a quarter second ago.
  void show(std::string_view text);
  // Removes the line, so that other output starts on a clean line.
  void clear();

  [[nodiscard]] std::chrono::steady_clock::duration elapsed() const { return Clock::now() - m_start; }
  [[nodiscard]] double elapsedSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;

  void draw(std::string_view text);

  TextOutput m_output;
  bool m_live;
  bool m_shown = false;
  std::size_t m_width = 0;
  Clock::time_point m_start;
  Clock::time_point m_lastDrawn{};
};

}  // namespace quorvane::cli
