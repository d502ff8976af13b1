#pragma once

// Opening a keyword library: one SQLite file holding every keyword mined into
// it, which keyword's answer gave which, when each was fetched, and every
// volume figure by day. The whole file format is the schema in
// library_file.cpp, version kLibraryFormat.
//
// A file that is not ours is refused before SQLite writes anything: not a
// SQLite file, a SQLite file of another program, or a library of a newer
// format stays byte for byte as it was, and no journal is made beside it.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "library/sqlite.h"

namespace quorvane::library {

// "QRV1", in the header's application_id field.
inline constexpr std::int32_t kApplicationId = 0x51525631;
// The newest file format this program reads and writes (user_version).
inline constexpr std::int32_t kLibraryFormat = 3;

enum class OpenMode {
  CreateIfMissing,  // a missing or empty file becomes a new library
  ExistingOnly,     // read and write an existing library
  ReadOnly,         // read an existing library; nothing is written to it
};

// Opens the library, creating its schema or migrating an older format as the
// mode allows; the connection is in WAL mode with a busy time-out, foreign
// keys on. Throws LibraryError ("cannot <operation> <file>: why") otherwise.
[[nodiscard]] Database openLibrary(const std::filesystem::path& file, OpenMode mode, std::string_view operation);

// A second connection to the library `database` is open on, as openLibrary
// sets one up, for a thread of its own.
[[nodiscard]] Database openAnotherConnection(const Database& database);

// How long a connection waits for another writer before it gives up.
inline constexpr int kBusyTimeoutMs = 30'000;

}  // namespace quorvane::library
