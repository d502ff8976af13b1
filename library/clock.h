#pragma once

// The clock of the library: Unix seconds for first_seen, last_seen and
// fetched_at, and the local calendar day of a volume figure. Tests set
// QUORVANE_NOW (Unix seconds) and QUORVANE_TODAY (YYYY-MM-DD) to choose them;
// a value of another form is ignored.

#include <cstdint>
#include <string>

namespace quorvane::library {

[[nodiscard]] std::int64_t nowSeconds();
// 'YYYY-MM-DD' in the local time zone.
[[nodiscard]] std::string localDay();

}  // namespace quorvane::library
