#pragma once

// The status line of a long export or import, drawn as quorvane-batch draws
// its own: on a terminal only, on standard error, rewritten in place at most
// four times a second and removed before any other message. Its text is
// ASCII.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane::library {

class StatusLine {
 public:
  StatusLine(std::FILE* stream, bool live);
  ~StatusLine() { clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  [[nodiscard]] bool live() const { return m_live; }
  // Whether show() would draw now: the caller may skip building the text.
  [[nodiscard]] bool due() const;
  void show(const std::string& text);
  void clear();

  [[nodiscard]] double elapsedSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;

  void draw(std::string_view text);

  std::FILE* m_stream;
  bool m_live;
  bool m_shown = false;
  std::size_t m_width = 0;
  Clock::time_point m_start;
  Clock::time_point m_lastDrawn{};
};

}  // namespace quorvane::library
