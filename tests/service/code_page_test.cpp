/*
 * Checks the GBK and UTF-8 conversions, with one table of input and expected bytes per direction.
 * A final pass converts every assigned two-byte GBK character there and back. Bytes that form no
 * character, and characters the target lacks, become '?'. The rows pin how many '?' each bad
 * sequence yields and which following bytes survive.
 */
#include "service/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// One table per direction for both builds: glibc iconv on Linux and kernel32
// on Windows must give the same bytes for every row.
struct ConversionRow {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(GbkToUtf8, ConvertsAndReplacesBadSequences) {
  // A lead byte before a digit or at the end costs one '?', and the digit after it is read afresh.
  // Each of the two user-defined pairs gives its own '?'.
  const ConversionRow rows[] = {
      {"empty", "", ""},
      {"ascii passes unchanged", "{\"word\":\"abc\"}", "{\"word\":\"abc\"}"},
      {"two Chinese characters (中文)", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"single-byte euro sign at 0x80", "\x80", "\xE2\x82\xAC"},
      {"trail byte that equals an ASCII brace (亄 81 7B)", "a\x81\x7B" "b", "a\xE4\xBA\x84" "b"},
      {"lead byte before a digit keeps the digit", "a\x81\x30" "b", "a?0b"},
      {"lead byte at the very end", "ab\xD6", "ab?"},
      {"0xFF is no character", "a\xFF" "b", "a?b"},
      {"user-defined area is no character", "a\xAA\xA1\xFE\x50" "b", "a??b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(gbkToUtf8(row.input), row.expected);
  }
}

TEST(Utf8ToGbk, ConvertsAndReplacesWhatGbkLacksOrIsMalformed) {
  // Most malformed UTF-8 gives one '?' per byte, as the overlong and surrogate rows show. A
  // sequence cut short gives one '?' for the whole stub. A character GBK lacks gives one '?'
  // however many bytes it has.
  const ConversionRow rows[] = {
      {"empty", "", ""},
      {"ascii passes unchanged", "\"biznum\":\"12\"", "\"biznum\":\"12\""},
      {"two Chinese characters (中文)", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
      {"euro sign to 0x80", "\xE2\x82\xAC", "\x80"},
      {"emoji GBK lacks, between markers", "{\"word\":\"\xF0\x9F\x98\x80\"}", "{\"word\":\"?\"}"},
      {"two-byte character GBK lacks (Armenian ա)", "a\xD5\xA1" "b", "a?b"},
      {"lone continuation byte", "a\x80" "b", "a?b"},
      {"three-byte sequence cut before an ASCII byte", "a\xE4\xB8" "b", "a?b"},
      {"three-byte sequence cut at the very end", "ab\xE4\xB8", "ab?"},
      {"overlong slash, each byte bad", "a\xC0\xAF" "b", "a??b"},
      {"surrogate, each byte bad", "a\xED\xA0\x80" "b", "a???b"},
      {"0xFF", "\xFF", "?"},
      {"private use U+E000 and U+F8F5", "a\xEE\x80\x80\xEF\xA3\xB5" "b", "a??b"},
      {"bad byte right before a good character", "\xFF\xE4\xB8\xAD", "?\xD6\xD0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(utf8ToGbk(row.input), row.expected);
  }
}

// Every double-byte GBK character that has a Unicode counterpart comes back
// unchanged through UTF-8, and one long text converts like its pieces.
TEST(CodePage, ValidGbkSurvivesTheRoundTrip) {
  std::string allCharacters;
  std::string allAsUtf8;
  // The loops walk every lead byte from 0x81 to 0xFE and every trail byte from 0x40 to 0xFE except
  // 0x7F. Pairs that decode to '?' are skipped as unassigned.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = gbkToUtf8(character);
      if (utf8 == "?") continue;  // unassigned code
      ASSERT_EQ(utf8ToGbk(utf8), character) << std::hex << lead << ' ' << trail;
      allCharacters += character;
      allAsUtf8 += utf8;
    }
  }
  // At two bytes each, more than 20000 characters must survive, so a converter that refused most
  // pairs fails here.
  EXPECT_GT(allCharacters.size(), 2u * 20000u);
  std::string ascii;
  // ASCII from 1 to 0x7F goes in front and NUL is left out. The long texts then mix single and
  // double bytes and must convert exactly like the per-character results joined together.
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(gbkToUtf8(ascii + allCharacters), ascii + allAsUtf8);
  EXPECT_EQ(utf8ToGbk(ascii + allAsUtf8), ascii + allCharacters);
}

}  // namespace
}  // namespace quorvane
