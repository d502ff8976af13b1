#pragma once

// Text for a person on a stream that may be a Windows console. A console shows
// the bytes written to it in its code page, so UTF-8 reads as garbage on code
// page 936 or 437; given UTF-16 through WriteConsoleW it shows every character
// whatever its code page. So text goes to a console as UTF-16, and anywhere
// else (a pipe, a file, and every stream on Linux, whose terminals take UTF-8)
// as the UTF-8 bytes it is, which is what a program or a file reading it
// expects. Every message, the progress line and the CSV on standard output
// take this way; so does any other command-line program of ours.

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane::cli {

class TextOutput {
 public:
  // Looks once at what the stream is; it stays that for the process's life.
  explicit TextOutput(std::FILE* stream);

  [[nodiscard]] bool toConsole() const { return m_console; }

  // Writes the UTF-8 text whole and flushes it. On a console a byte-order
  // mark at its start is left out: it marks a file's encoding, and a console
  // has none to mark. False when it could not be written; errno says why.
  [[nodiscard]] bool write(std::string_view utf8);

 private:
  std::FILE* m_stream;
  bool m_console;
};

// The process's standard output and standard error.
[[nodiscard]] TextOutput& standardOutput();
[[nodiscard]] TextOutput& standardError();

// "program: line" and a line end on standard error: a message to the user.
void sayLine(std::string_view program, std::string_view line);

}  // namespace quorvane::cli
