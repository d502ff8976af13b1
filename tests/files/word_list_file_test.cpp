#include "files/word_list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::files {
namespace {

using namespace std::string_view_literals;

TEST(DecodeSeeds, ReadsUtf8WithOrWithoutBomAndGbkOtherwise) {
  struct Row {
    const char* name;
    std::string_view bytes;
    std::vector<std::string> seeds;
    bool error = false;
  };
  const Row rows[] = {
      {"empty file", "", {}},
      {"UTF-8, LF lines", "手机\n电脑\n", {"手机", "电脑"}},
      {"UTF-8 with BOM, CR LF lines, no last line end", "\xEF\xBB\xBF手机\r\n电脑", {"手机", "电脑"}},
      {"blank, blanks-only and comment lines skipped", "\n  \t\n# note\n  # indented note\na\n", {"a"}},
      {"blanks around a keyword dropped, inside kept", "  iphone 15 \t\r\n", {"iphone 15"}},
      {"# inside a keyword kept", "c#\n", {"c#"}},
      {"character outside GBK", "\xF0\xA0\x80\x80\n", {"\xF0\xA0\x80\x80"}},
      // 手机 and 电脑 in GBK: not valid UTF-8, so read as GBK.
      {"GBK", "\xCA\xD6\xBB\xFA\r\n\xB5\xE7\xC4\xD4\r\n", {"手机", "电脑"}},
      {"GBK with a question mark of its own", "\xCA\xD6\xBB\xFA?\n", {"手机?"}},
      {"duplicates kept in order (the walk skips them)", "a\nb\na\n", {"a", "b", "a"}},
      {"UTF-16 is refused", "\xFF\xFE" "a\0b\0"sv, {}, true},
      {"neither UTF-8 nor GBK", "\xFF\xFF\xFF\n", {}, true},
      {"a NUL inside UTF-8 text, which no text holds", "手机\0电脑\n"sv, {}, true},
      {"a GBK pair no character has", "\xCA\xD6\xA2\xA0\n", {}, true},
      {"BOM but not UTF-8 after it", "\xEF\xBB\xBF\xCA\xD6\n", {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SeedsReading reading = decodeSeeds(row.bytes);
    EXPECT_EQ(!reading.error.empty(), row.error) << reading.error;
    EXPECT_EQ(reading.seeds, row.seeds);
  }
}

TEST(IsValidUtf8, RefusesOverlongSurrogatesAndCutSequences) {
  struct Row {
    const char* name;
    std::string_view bytes;
    bool valid;
  };
  const Row rows[] = {
      {"ASCII", "abc", true},
      {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "\xE4\xB8", false},
      {"lone trail byte", "\x80", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isValidUtf8(row.bytes), row.valid);
  }
}

}  // namespace
}  // namespace quorvane::files
