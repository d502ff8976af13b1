#pragma once

// A DLL of Windows loaded at its first use rather than when the program
// starts (Windows builds only). A DLL in the import table is loaded, with
// everything it imports in turn, before the first window can show; one that
// only a request or the web link needs waits for that.

#include <string_view>

namespace quorvane {

// Loads `fileName` from the system folder, never from the program's folder
// or the current directory, where a planted DLL of the same name would be
// found first. Kept for the life of the process; null when it cannot be
// loaded.
[[nodiscard]] void* loadSystemLibrary(std::wstring_view fileName);

// The address of the function `name` of `library`; null when it has none.
[[nodiscard]] void* libraryFunction(void* library, const char* name);

// Sets `function` to the function `name` of `library`, typed; false when it
// has none.
template <typename Function>
bool bindFunction(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(libraryFunction(library, name));
  return function != nullptr;
}

}  // namespace quorvane
