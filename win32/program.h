#pragma once

// Start-up and exit, apart from wWinMain so that tests run the same path.

#include <windows.h>

#include <filesystem>

namespace quorvane {

// The directory of the running executable, from the module's own path,
// without a trailing separator ("C:" alone for a program in a drive's root).
[[nodiscard]] std::filesystem::path programDirectory();

// Prepares what the window needs from the system: the common controls. The
// rest (HTTP, the shell's "open" and COM) waits for its first use.
void initialiseWindowing();

// Finds where the window keeps its files (commands/program_places.h: beside
// the program, or in %APPDATA%\Quorvane when the setup program installed
// it), makes that folder when it is missing and makes it the current one,
// shows the main window centred, runs the message loop until the window
// closes, releases the HTTP client and COM and returns the exit code (0).
int runProgram(HINSTANCE instance, int showCommand);

}  // namespace quorvane
