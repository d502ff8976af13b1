#pragma once

// The shell's "open", with shell32 and COM loaded at its first use: only the
// web link needs them, and as imports they would be loaded, with the
// libraries they bring along, before the window first shows.

#include <filesystem>

namespace quorvane {

// Opens `file` with the program the user chose for its kind (the shell's
// "open" verb); the result is not looked at. Makes COM ready on this thread
// first, since the shell may hand the file to an extension that wants it.
void shellOpen(const std::filesystem::path& file);

// Releases COM if shellOpen made it ready; at exit, on the same thread.
void releaseShell();

}  // namespace quorvane
