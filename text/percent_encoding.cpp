/*
 * Turns any bytes into text that can stand in a URI or query string: each byte is either kept as
 * it is or written as a percent sign and two upper-case hex digits.
 */
#include "text/percent_encoding.h"

namespace quorvane::text {
namespace {

bool staysUnescaped(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string percentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (staysUnescaped(byte)) {
      escaped += c;
    } else {
      escaped += '%';
      // The high nibble comes first, so the byte 0xE4 becomes %E4.
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

}  // namespace quorvane::text
