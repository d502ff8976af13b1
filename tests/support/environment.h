#pragma once

// Setting and removing environment variables in tests, the same on POSIX and
// on Windows (whose C runtime has no setenv).

#include <cstdlib>

namespace quorvane::testing {

inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  // An empty value would remove the variable on Windows; no test sets one.
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void unsetEnvironment(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

}  // namespace quorvane::testing
