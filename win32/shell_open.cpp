#include "win32/shell_open.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <optional>

#include "service/system_library.h"

namespace quorvane {
namespace {

struct Shell {
  decltype(&::ShellExecuteW) shellExecute = nullptr;
  decltype(&::CoUninitialize) coUninitialize = nullptr;
  bool comReady = false;
};

// Either entry point may be missing if its library cannot be loaded.
Shell loadShell() {
  Shell shell;
  decltype(&::CoInitializeEx) coInitializeEx = nullptr;
  void* ole = loadSystemLibrary(L"ole32.dll");
  if (bindFunction(ole, "CoInitializeEx", coInitializeEx) &&
      bindFunction(ole, "CoUninitialize", shell.coUninitialize)) {
    // S_FALSE, COM already ready on this thread, is to be released as well.
    shell.comReady = SUCCEEDED(coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  (void)bindFunction(loadSystemLibrary(L"shell32.dll"), "ShellExecuteW", shell.shellExecute);
  return shell;
}

std::optional<Shell>& shell() {
  static std::optional<Shell> loaded;
  return loaded;
}

}  // namespace

void shellOpen(const std::filesystem::path& file) {
  std::optional<Shell>& loaded = shell();
  if (!loaded) loaded = loadShell();
  if (loaded->shellExecute == nullptr) return;
  loaded->shellExecute(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void releaseShell() {
  std::optional<Shell>& loaded = shell();
  if (loaded && loaded->comReady) loaded->coUninitialize();
  // A later shellOpen makes COM ready again.
  loaded.reset();
}

}  // namespace quorvane
