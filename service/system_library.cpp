#include "service/system_library.h"

#include <windows.h>

#include <string>

namespace quorvane {

void* loadSystemLibrary(std::wstring_view fileName) {
  // The full path rather than LOAD_LIBRARY_SEARCH_SYSTEM32, which a Windows 7
  // without its update for it refuses.
  std::wstring path(MAX_PATH, L'\0');
  const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
  if (length == 0 || length >= path.size()) return nullptr;
  path.resize(length);
  path += L'\\';
  path += fileName;
  return LoadLibraryW(path.c_str());
}

void* libraryFunction(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace quorvane
