/*
 * Measures the first UTF-8 or GBK sequence of an input by checking lead and trail byte ranges,
 * giving how many bytes it spans and whether it is whole, so each converter skips exactly what one
 * '?' replaces; the ASCII test lets callers skip conversion.
 */
#include "service/code_page_rules.h"

#include <algorithm>

namespace quorvane::code_page {
namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

Sequence utf8Sequence(std::string_view in) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    // The narrowed second-byte ranges rule out overlong forms: E0 80 80 stops after one byte,
    // since E0 needs a second byte of A0..BF.
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;  // no surrogates
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t taken = 1;
  // Stops at the first byte out of range or at the input's end: E4 41 gives length 1, so the 'A'
  // is kept, and a cut-off E4 B8 gives 2, not well formed.
  while (taken < length && taken < in.size()) {
    const unsigned char low = taken == 1 ? secondLow : 0x80;
    const unsigned char high = taken == 1 ? secondHigh : 0xBF;
    if (!inRange(at(taken), low, high)) break;
    ++taken;
  }
  return {taken, taken == length};
}

Sequence gbkSequence(std::string_view in) {
  const auto lead = static_cast<unsigned char>(in[0]);
  if (lead <= 0x80) return {1, true};  // ASCII, and 0x80 is the euro sign
  if (lead == 0xFF) return {1, false};
  if (in.size() >= 2) {
    const auto trail = static_cast<unsigned char>(in[1]);
    if (inRange(trail, 0x40, 0x7E) || inRange(trail, 0x80, 0xFE)) return {2, true};
  }
  return {1, false};
}

bool isAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace quorvane::code_page
