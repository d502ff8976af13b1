// Stand-in for text/keyword_key.cpp (see stand_in/text/keyword_key.h): the
// same rule, full-width ASCII and the ideographic blank made ASCII, ASCII
// upper case made lower case, runs of blanks and tabs made one blank, no
// blank at either end.

#include "text/keyword_key.h"

namespace quorvane::text {

std::string normaliseKeyword(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool pendingBlank = false;
  const auto put = [&](char c) {
    if (c == ' ' || c == '\t') {
      pendingBlank = !out.empty();
      return;
    }
    if (pendingBlank) out.push_back(' ');
    pendingBlank = false;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out.push_back(c);
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 == 0xEF && i + 2 < utf8.size()) {
      const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
      // U+FF01..U+FF3F are EF BC 81..BF, U+FF40..U+FF5E are EF BD 80..9E.
      if ((b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) || (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E)) {
        const unsigned code = 0xFF00u + (b1 == 0xBC ? b2 - 0x80u : b2 - 0x80u + 0x40u);
        put(static_cast<char>(code - 0xFEE0u));
        i += 2;
        continue;
      }
    }
    if (b0 == 0xE3 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
        static_cast<unsigned char>(utf8[i + 2]) == 0x80) {  // U+3000
      put(' ');
      i += 2;
      continue;
    }
    put(utf8[i]);
  }
  return out;
}

}  // namespace quorvane::text
