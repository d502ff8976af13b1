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

// The machine's time zone, as a library made here keeps it: its IANA name
// where the system names one (TZ, or what /etc/localtime links to), and the
// offset from UTC now, in minutes east, for where it names none.
struct TimeZone {
  std::string name;  // "Asia/Shanghai"; empty when unknown
  int offsetMinutes = 0;
};
[[nodiscard]] TimeZone localTimeZone();

}  // namespace quorvane::library
