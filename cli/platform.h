#pragma once

// What quorvane-batch needs of the operating system beyond standard C++: the
// stop signals, whether a stream is a terminal or a console, putting a file on
// disk; and the lock that outlives no process (os/file_lock.h). The Windows build differs from
// the Linux one behind this header alone: platform.cpp holds what both share,
// platform_posix.cpp and platform_windows.cpp the rest.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/file_lock.h"

namespace quorvane::cli {

using os::FileLock;

// Ctrl-C and SIGTERM (Ctrl-Break and closing the console on Windows) from now
// on only set a flag, which the run looks at between its steps.
void installStopHandlers();
[[nodiscard]] bool stopRequested();

[[nodiscard]] bool isTerminal(std::FILE* stream);

// A path from the program's UTF-8 text and back, on every system (a narrow
// path on Windows would be read in the ANSI code page).
[[nodiscard]] std::filesystem::path pathFromUtf8(std::string_view utf8);
[[nodiscard]] std::string utf8OfPath(const std::filesystem::path& path);

// fopen for a path of any characters (Windows' narrow fopen knows only the
// ANSI code page).
[[nodiscard]] std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Bytes written to the stream go out unchanged (no LF to CR LF on Windows).
void useBinaryMode(std::FILE* stream);

// Hands what the C library buffers to the system and waits until the system
// has the file's data on disk. False when either step fails.
[[nodiscard]] bool syncFile(std::FILE* file);

// Puts the folder's entries on disk, so that a file just created or removed
// in it stays so after a power cut. Best effort: some file systems refuse it.
void syncFolder(const std::filesystem::path& folder);

// True when the stream is a Windows console (GetConsoleMode accepts its
// handle). Never on other systems: a terminal there takes UTF-8 bytes.
[[nodiscard]] bool isConsole(std::FILE* stream);

// Shows UTF-8 text on the console behind the stream as the UTF-16 the console
// takes (WriteConsoleW), so that it reads right whatever the console's code
// page; a sequence that is not UTF-8 shows as U+FFFD. False when the console
// refused it.
[[nodiscard]] bool writeToConsole(std::FILE* stream, std::string_view utf8);

}  // namespace quorvane::cli
