// The Linux side of libpq_library.h: dlopen of libpq's soname.

#include <dlfcn.h>

#include "i18n/translate.h"
#include "library/libpq_library.h"

namespace quorvane::library::libpq_system {

// The run-time name of libpq's ABI 5, which every libpq since PostgreSQL 8.0
// keeps.
std::string defaultFile() { return "libpq.so.5"; }

void* open(const std::string& fileName, std::string& failure) {
  void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    failure = i18n::_f("PostgreSQL's client library {0} cannot be loaded ({1}): install Debian's package {2}",
                       fileName, why != nullptr ? why : "", "libpq5");
  }
  return library;
}

void* function(void* library, const char* name) { return dlsym(library, name); }

}  // namespace quorvane::library::libpq_system
