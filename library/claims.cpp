/*
 * Makes a run name of 32 lowercase hex digits from four draws of std::random_device.
 */
#include "library/claims.h"

#include <cstdint>
#include <random>

namespace quorvane::library {

std::string newRunName() {
  constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string name;
  for (int part = 0; part < 4; ++part) {
    const auto bits = static_cast<std::uint32_t>(random());
    // Shifts from 28 down to 0 take the eight nibbles high first, so 0x1a2b3c4d is written as
    // "1a2b3c4d".
    for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(bits >> shift) & 15];
  }
  return name;
}

}  // namespace quorvane::library
