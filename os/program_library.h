#pragma once

// Shared libraries a program loads when it needs them rather than at its
// start: on Linux by name through the system's search, on Windows by full
// path from the program's own folder, never from the current directory,
// where a planted DLL of the same name would be found.

#include <filesystem>
#include <string>

namespace quorvane::os {

// The folder of the running program; empty when the system cannot say.
// (Windows only.)
[[nodiscard]] std::filesystem::path programFolder();

// Loads `fileName`; null, with the system's reason in `reason`, when it
// cannot. On Windows a damaged DLL is reported so, not with a message box
// that a batch run has nobody to close.
[[nodiscard]] void* loadProgramLibrary(const std::string& fileName, std::string& reason);

// The address of `library`'s function `name`; null when it has none.
[[nodiscard]] void* programLibraryFunction(void* library, const char* name);

}  // namespace quorvane::os
