#pragma once

// Counts and figures as the programs and the library windows show them.

#include <cstdint>
#include <string>

namespace quorvane::files {

// "1,885": digits in groups of three, as the status and summary lines show
// counts.
[[nodiscard]] std::string withThousands(std::uint64_t value);
// The same for a figure with its sign: "-1,885". The library keeps whatever
// the service sent, and every program and window shows it by this rule.
[[nodiscard]] std::string signedWithThousands(std::int64_t value);

// "9.8": a rate or a time in seconds, to one decimal.
[[nodiscard]] std::string oneDecimal(double value);

}  // namespace quorvane::files
