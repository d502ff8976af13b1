#include <windows.h>

#include "win32/library_window/library_program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  // The whole command line: wWinMain's own has lost the program's name, and
  // with it how the rest is quoted.
  return quorvane::runLibraryProgram(instance, showCommand, GetCommandLineW());
}
