#include "win32/program.h"

#include <string>

#include "os/program_places.h"
#include "service/http_get.h"
#include "win32/main_window.h"
#include "win32/shell_open.h"

namespace quorvane {

int runProgram(HINSTANCE instance, int showCommand) {
  const ProgramPlaces places = programPlaces(programDirectory(), currentUserFolders());
  // A folder that cannot be made is not the end: Save then says which path
  // it could not write.
  static_cast<void>(makeDataDirectory(places.dataDirectory));
  // "C:" alone would name that drive's current directory, not its root.
  std::wstring current = places.dataDirectory.native();
  if (!current.empty() && current.back() == L':') current += L'\\';
  SetCurrentDirectoryW(current.c_str());
  initialiseWindowing();

  int exitCode = 0;
  {
    // Lives until the loop has ended: a command still unwinding from a wait
    // when the window closed may look at it on its way out.
    MainWindow window(instance, places);
    window.showCentred(showCommand);
    exitCode = runMessageLoop(window);
  }
  releaseHttpClient();
  releaseShell();
  return exitCode;
}

}  // namespace quorvane
