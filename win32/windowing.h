#pragma once

// What every Win32 window of Quorvane needs at its start, the main window and
// the library window alike.

#include <filesystem>

namespace quorvane {

// The directory of the running executable, from the module's own path,
// without a trailing separator ("C:" alone for a program in a drive's root).
[[nodiscard]] std::filesystem::path programDirectory();

// Prepares what the window needs from the system: the common controls. The
// rest (HTTP, the shell's "open" and COM) waits for its first use.
void initialiseWindowing();

}  // namespace quorvane
