// The POSIX side of platform.h's console.

#include "batch/platform.h"

namespace quorvane::batch {

bool isConsole(std::FILE*) { return false; }

bool writeToConsole(std::FILE*, std::string_view) { return false; }

}  // namespace quorvane::batch
