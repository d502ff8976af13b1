#pragma once

// Percent-encoding of bytes, as a URI's parts and a keyword in a request's
// query string need it.

#include <string>
#include <string_view>

namespace quorvane::text {

// Every byte except A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
[[nodiscard]] std::string percentEncode(std::string_view bytes);

}  // namespace quorvane::text
