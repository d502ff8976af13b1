#pragma once

// The address of a library on a PostgreSQL server, as text: telling it from
// the path of a file, showing it without its password, and keeping the
// password out of the messages that libpq writes about it.
//
// An address is libpq's own: a URI, postgresql://user:password@host:port/db
// ?param=value (postgres:// too), or a key=value string such as
// "host=h dbname=db password=pw". A password may also come from the
// environment or a password file; those never appear in the address.
//
// Where a password written in an address holds a character that a URI
// reserves ('@', '/') without percent-encoding, libpq reads part of it as the
// host, port or database, and echoes that part in its messages. So the
// password here is taken generously: everything that could be part of it,
// whichever way libpq reads it, is hidden.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::library {

// True when a library name is a server address (it starts with
// "postgresql://" or "postgres://", as libpq requires) rather than a file.
[[nodiscard]] bool isServerAddress(std::string_view name);

// The address as written, without its password:
// "postgresql://user:secret@host:5432/db?sslmode=require" gives
// "postgresql://user@host:5432/db?sslmode=require"; a "password" query
// parameter and a "password=..." pair of a key=value string go too.
// Everything else, percent-encoding included, stays as it is; a text that is
// neither form comes back unchanged.
[[nodiscard]] std::string withoutPassword(std::string_view address);

// Byte ranges [begin, end) of `address` that may hold a password.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};
[[nodiscard]] std::vector<TextRange> passwordRanges(std::string_view address);

// True when the URI's user name or password holds a '@' or '/' that is not
// percent-encoded, so that libpq would read part of it as the host, port or
// database (and name that part in its messages).
[[nodiscard]] bool hasUnencodedDelimiterInUserInfo(std::string_view address);

// libpq's or the server's message about `address`, with every quoted piece
// ("...") that could hold the password replaced by "***": a piece that
// overlaps a password of the address (as written or percent-decoded) or
// holds `password` (the one libpq used, which may have come from the
// environment). Any other trace of `password` in the text goes too, unless
// it is too short to tell from ordinary words.
[[nodiscard]] std::string hidePassword(std::string_view message, std::string_view address,
                                       std::string_view password = {});

// "postgresql://user@host:port/database" for the server a connection went
// to, each part percent-encoded where a URI needs it; a part that is empty is
// left out.
[[nodiscard]] std::string serverName(std::string_view host, std::string_view port, std::string_view database,
                                     std::string_view user);

}  // namespace quorvane::library
