#pragma once

// The byte-sequence rules both code-page converters share (glibc iconv on
// Linux, kernel32 on Windows), so that a bad sequence becomes the same '?' on
// every build: how long one GBK or UTF-8 character is, and how many bytes one
// '?' stands for when a sequence is bad.

#include <cstddef>
#include <string_view>

namespace quorvane::code_page {

struct Sequence {
  std::size_t length;  // bytes from the start of the input, at least 1
  bool wellFormed;     // false: these bytes are one bad sequence, one '?'
};

// The first UTF-8 sequence of `in` (not empty). A well-formed sequence is a
// whole scalar value (no overlong forms, surrogates or values above U+10FFFF);
// otherwise the length is that of the longest start of a well-formed sequence,
// at least one byte, so a bad lead byte never swallows the ASCII byte after it.
[[nodiscard]] Sequence utf8Sequence(std::string_view in);

// The first GBK (code page 936) sequence of `in` (not empty): one byte below
// 0x81, or a lead byte 0x81..0xFE with a trail byte 0x40..0x7E or 0x80..0xFE.
// Such a pair is well formed even when no character is assigned to it (the
// converter decides that; the pair is then one '?'). A lead byte without a
// proper trail byte is bad on its own, and 0xFF is bad.
[[nodiscard]] Sequence gbkSequence(std::string_view in);

// Whether every byte of `text` is ASCII: such a text is the same in GBK and
// in UTF-8, so it needs no converter at all. Most of what the window converts
// (row numbers, ASCII keywords) is.
[[nodiscard]] bool isAscii(std::string_view text);

}  // namespace quorvane::code_page
