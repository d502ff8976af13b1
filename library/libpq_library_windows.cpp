// The Windows side of libpq_library.h: libpq.dll from the program's own
// folder, where the zip and the installer put it.

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "i18n/translate.h"
#include "library/libpq_library.h"

namespace quorvane::library::libpq_system {
namespace {

// The folder of the running program; empty when Windows cannot say.
std::filesystem::path programFolder() {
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
  return std::filesystem::path(path).parent_path();
}

}  // namespace

std::string defaultFile() { return "libpq.dll"; }

void* open(const std::string& fileName, std::string& failure) {
  // By its full path: a bare name would be looked for in the current
  // directory too, where a planted DLL of the same name would be found.
  const std::filesystem::path folder = programFolder();
  HMODULE library = nullptr;
  DWORD error = ERROR_MOD_NOT_FOUND;
  if (!folder.empty()) {
    // A damaged DLL would otherwise stop the program with a message box
    // that a batch run has nobody to close; the failure is told as any other.
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != 0;
    library = LoadLibraryW((folder / fileName).wstring().c_str());
    if (library == nullptr) error = GetLastError();
    if (quiet) SetThreadErrorMode(previousMode, nullptr);
  }
  if (library == nullptr) {
    failure = i18n::_f(
        "PostgreSQL's client library {0} cannot be loaded from the program's folder ({1}): unpack or install "
        "Quorvane again",
        fileName, std::system_category().message(static_cast<int>(error)));
  }
  return library;
}

void* function(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace quorvane::library::libpq_system
