/*
 * Supplies the program's folder and registers the common-control window classes the windows need,
 * before any is created.
 */
#include "win32/windowing.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "os/program_library.h"

namespace quorvane {

std::filesystem::path programDirectory() { return os::programFolder(); }

void initialiseWindowing() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  // Only these two class groups are registered; a control from another common-control group would
  // need its flag added here.
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
}

}  // namespace quorvane
