// The POSIX side of platform.h's console.

#include "cli/platform.h"

namespace quorvane::cli {

bool isConsole(std::FILE*) { return false; }

bool writeToConsole(std::FILE*, std::string_view) { return false; }

}  // namespace quorvane::cli
