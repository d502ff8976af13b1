#pragma once

// What `stats` counts (library/exchange/library_info.h), for a library on a
// PostgreSQL server: the same counts from one snapshot, and the room its
// tables take on the server.

#include <cstdint>

#include "library/exchange/library_info.h"
#include "library/server_library.h"

namespace quorvane::library {

[[nodiscard]] LibraryStats serverLibraryStats(ServerLibrary& library);

// Bytes the library's tables take on the server, their indexes included.
[[nodiscard]] std::int64_t serverLibraryBytes(ServerLibrary& library);

}  // namespace quorvane::library
