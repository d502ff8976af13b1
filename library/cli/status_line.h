#pragma once

// The status line of a long export or import, drawn as quorvane-batch draws
// its own: on a terminal only, on standard error, rewritten in place at most
// four times a second and removed before any other message.

#include <chrono>
#include <cstdio>
#include <string>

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

  std::FILE* m_stream;
  bool m_live;
  bool m_shown = false;
  Clock::time_point m_start;
  Clock::time_point m_lastDrawn{};
};

}  // namespace quorvane::library
