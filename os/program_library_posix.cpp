/*
 * Loads shared libraries with dlopen and looks up their functions with dlsym; programFolder is
 * always empty here.
 */
#include "os/program_library.h"

#include <dlfcn.h>

namespace quorvane::os {

std::filesystem::path programFolder() { return {}; }

void* loadProgramLibrary(const std::string& fileName, std::string& reason) {
  // RTLD_NOW resolves every symbol at load time, so a missing one fails here with a reason rather
  // than at its first call.
  void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    reason = why != nullptr ? why : "";
  }
  return library;
}

void* programLibraryFunction(void* library, const char* name) { return dlsym(library, name); }

}  // namespace quorvane::os
