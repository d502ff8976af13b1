#pragma once

// The one error type of the keyword library, whichever store holds it: a
// message for people that names what was being done, where (a file, or a
// server without its password) and why.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::library {

// what(): "cannot <operation> <place>: <reason>", e.g.
// "cannot export kw.db: database disk image is malformed".
class LibraryError : public std::runtime_error {
 public:
  LibraryError(std::string_view operation, std::string_view place, std::string_view reason);
  // A whole message already in that form.
  explicit LibraryError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quorvane::library
