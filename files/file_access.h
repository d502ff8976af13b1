#pragma once

// Files by path on every system: a path from the programs' UTF-8 text and
// back, opening a file whose name holds any character, binary streams, and
// putting a file on disk. The Windows build differs from the Linux one only
// inside file_access.cpp.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::files {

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

}  // namespace quorvane::files
