/*
 * Formats numbers as text: integers with a comma before each group of three digits counted from
 * the right, and reals to one decimal through snprintf.
 */
#include "files/counts_text.h"

#include <cstdio>

namespace quorvane::files {

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit that has a multiple of three digits after it: for 1885, the size
    // is 4, and i=1 leaves 3, giving "1,885".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string signedWithThousands(std::int64_t value) {
  // Through the unsigned magnitude, so that the most negative figure has one.
  if (value >= 0) return withThousands(static_cast<std::uint64_t>(value));
  std::string text = withThousands(0 - static_cast<std::uint64_t>(value));
  text.insert(text.begin(), '-');
  return text;
}

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace quorvane::files
