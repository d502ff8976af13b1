/*
 * Finds the running program's folder from its module file name and loads DLLs by full path from
 * that folder, with critical-error dialogs turned off for the thread during the load.
 */
#include "os/program_library.h"

#include <windows.h>

#include <system_error>

namespace quorvane::os {

std::filesystem::path programFolder() {
  // The path may be longer than MAX_PATH: grow until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the name was cut short. For example, a 300-character
    // path in a 260-character buffer returns 260, the buffer grows to 520, and the next call
    // returns 300.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  // With no separator the folder is empty, and loadProgramLibrary then loads nothing.
  return separator == std::wstring::npos ? std::filesystem::path() : std::filesystem::path(path.substr(0, separator));
}

void* loadProgramLibrary(const std::string& fileName, std::string& reason) {
  const std::filesystem::path folder = programFolder();
  HMODULE library = nullptr;
  // Without a folder nothing is tried, and the reason is the not-found message.
  DWORD error = ERROR_MOD_NOT_FOUND;
  if (!folder.empty()) {
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != 0;
    library = LoadLibraryW((folder / fileName).wstring().c_str());
    if (library == nullptr) error = GetLastError();
    // The previous mode is restored only when setting the new one succeeded.
    if (quiet) SetThreadErrorMode(previousMode, nullptr);
  }
  if (library == nullptr) reason = std::system_category().message(static_cast<int>(error));
  return library;
}

void* programLibraryFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace quorvane::os
