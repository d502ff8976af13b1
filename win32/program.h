#pragma once

// The main window's start-up and exit, apart from wWinMain so that tests run
// the same path.

#include <windows.h>

#include "win32/windowing.h"

namespace quorvane {

// Finds where the window keeps its files (os/program_places.h: beside
// the program, or in %APPDATA%\Quorvane when the setup program installed
// it), makes that folder when it is missing and makes it the current one,
// shows the main window centred, runs the message loop until the window
// closes, releases the HTTP client and COM and returns the exit code (0).
int runProgram(HINSTANCE instance, int showCommand);

}  // namespace quorvane
