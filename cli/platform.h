#pragma once

// What the command-line programs need of the operating system beyond standard
// C++ and the file access of files/file_access.h: the stop signals, and
// whether a stream is a terminal or a console. The Windows build differs from
// the Linux one behind this header alone: platform.cpp holds what both share,
// platform_posix.cpp and platform_windows.cpp the console.

#include <cstdio>
#include <string_view>

namespace quorvane::cli {

// Ctrl-C and SIGTERM (Ctrl-Break and closing the console on Windows) from now
// on only set a flag, which the run looks at between its steps.
void installStopHandlers();
[[nodiscard]] bool stopRequested();

[[nodiscard]] bool isTerminal(std::FILE* stream);

// True when the stream is a Windows console (GetConsoleMode accepts its
// handle). Never on other systems: a terminal there takes UTF-8 bytes.
[[nodiscard]] bool isConsole(std::FILE* stream);

// Shows UTF-8 text on the console behind the stream as the UTF-16 the console
// takes (WriteConsoleW), so that it reads right whatever the console's code
// page; a sequence that is not UTF-8 shows as U+FFFD. False when the console
// refused it.
[[nodiscard]] bool writeToConsole(std::FILE* stream, std::string_view utf8);

}  // namespace quorvane::cli
