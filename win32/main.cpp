/*
 * Entry point: hands the instance and show command to runProgram.
 */
#include <windows.h>

#include "win32/program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  return quorvane::runProgram(instance, showCommand);
}
