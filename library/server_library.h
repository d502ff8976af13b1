#pragma once

// A keyword library on a PostgreSQL server: the same library as a file,
// in tables of a schema of Quorvane's own, "quorvane", which Quorvane makes
// on first use and never leaves (other schemas of the database are never
// touched). A keyword, a shown form, a negative word and a setting are bytea,
// so that they keep their bytes as a file keeps them and sort as they sort
// there.
//
// The format number is the file's (kLibraryFormat): one format, two stores.
// A file is brought up to date when it is opened; a server library, which
// several people's programs share, only by upgradeServerLibrary
// (quorvane-library upgrade), so that teammates update their programs
// first. Opening one of an older format says so and names that command; one
// of a newer format, or a "quorvane" schema that is not a library, is
// refused and left as it is.

#include <cstdint>
#include <string>
#include <string_view>

#include "library/clock.h"
#include "library/library_file.h"
#include "library/postgres.h"

namespace quorvane::library {

inline constexpr const char* kServerSchema = "quorvane";

struct ServerLibrary {
  // As the program was given it, to connect again; never shown (it may hold
  // the password).
  std::string address;
  postgres::Connection connection;
  std::int32_t format = 0;
  // Where the library counts its days: the zone of the machine that made it.
  TimeZone zone;
  // The role may write the library (mine, import, edit negative words).
  bool writable = false;
};

// Opens the library at `address`, a libpq URI or key=value string. With
// OpenMode::CreateIfMissing a database without the schema gets one (an empty
// "quorvane" schema, made by whoever gives Quorvane the database, is filled
// too); ExistingOnly and CreateIfMissing refuse a role that may only read;
// ReadOnly opens for reading whatever the role may do. Throws LibraryError
// ("cannot <operation> postgresql://user@host:port/db: why") otherwise.
[[nodiscard]] ServerLibrary openServerLibrary(std::string_view address, OpenMode mode, std::string_view operation);

// Brings the library at `address` to kLibraryFormat; the format it had.
// Refuses what openServerLibrary refuses, and a newer format.
std::int32_t upgradeServerLibrary(std::string_view address);

// The day, YYYY-MM-DD, that it is now in the library's zone, as the server's
// clock tells it (QUORVANE_TODAY chooses it in tests).
[[nodiscard]] std::string serverToday(ServerLibrary& library);

}  // namespace quorvane::library
