#include "win32/program.h"

#include <commctrl.h>

#include <string>

#include "commands/program_places.h"
#include "service/http_get.h"
#include "win32/main_window.h"
#include "win32/shell_open.h"

namespace quorvane {

std::filesystem::path programDirectory() {
  // The path may be longer than MAX_PATH: grow until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::filesystem::path() : std::filesystem::path(path.substr(0, separator));
}

void initialiseWindowing() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
}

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
