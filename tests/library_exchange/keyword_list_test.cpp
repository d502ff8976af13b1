/*
 * Checks readKeywordList by writing raw bytes to a temporary file and collecting each keyword it
 * hands to the callback, along with the error text it returns. Accepted lists must give an empty
 * error and exactly the expected keywords in order. Refused files must give an error and no
 * keywords at all, even when readable lines come before the bad bytes.
 */
#include "library/exchange/keyword_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

struct Reading {
  std::vector<std::string> keywords;
  std::string error;
};

// Writes the bytes in binary mode so CR LF pairs reach the reader unchanged, reads them back, then
// deletes the file; every case reuses one fixed file name, so calls must not overlap.
Reading readBytes(const std::string& bytes) {
  const fs::path file = fs::temp_directory_path() / "quorvane-keyword-list-test.txt";
  {
    // The stream closes at the end of this block, flushing the bytes before the reader opens the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Reading reading;
  reading.error = readKeywordList(file, [&](std::string_view keyword) {
    reading.keywords.emplace_back(keyword);
    return true;
  });
  fs::remove(file);
  return reading;
}

TEST(KeywordList, ReadsTheWindowsFilesAndAnyUtf8OrGbkList) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keywords;
  };
  const Case cases[] = {
      // 手机 in GBK is CA D6 BB FA; 手机壳 adds BF C7.
      {"GBK b.txt with CR LF", "\xCA\xD6\xBB\xFA\r\n\xCA\xD6\xBB\xFA\xBF\xC7\r\n",
       {"手机", "手机壳"}},
      {"UTF-8 with BOM, LF, no final line end", "\xEF\xBB\xBF手机\n手机壳", {"手机", "手机壳"}},
      {"blank lines skipped, blanks around dropped", "\r\n  a b \t\r\n\t\r\n", {"a b"}},
      {"a hash line is a keyword", "#话题\n", {"#话题"}},
      {"a CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"GBK trail byte equal to an ASCII letter", "\x81\x40\r\n", {"丂"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reading = readBytes(c.bytes);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.keywords, c.keywords);
  }
}

// Twenty thousand short lines followed by one 200,000-byte line make the reader carry lines across
// its read blocks and hold a line longer than one block; every line must come back whole and in
// order.
TEST(KeywordList, LinesLongerThanABlockAndAcrossBlocksStayWhole) {
  const std::string longLine(200'000, 'x');
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 20'000; ++i) {
    expected.push_back("关键词" + std::to_string(i));
    bytes += expected.back() + "\r\n";
  }
  bytes += longLine + "\r\n";
  expected.push_back(longLine);
  EXPECT_EQ(readBytes(bytes).keywords, expected);
}

TEST(KeywordList, RefusesWhatIsNoKeywordListAndPassesNothingOn) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-16", std::string("\xFF\xFE" "a\0b\0", 6)},
      {"UTF-8 BOM, then GBK", "\xEF\xBB\xBF" "ok\n\xCA\xD6\xBB\xFA\n"},
      {"bytes neither UTF-8 nor GBK", "fine\n\xFF\xFF\xFF\n"},
      {"a NUL inside UTF-8 lines", std::string("ok\n\xE6\x89\x8B\0\n", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reading = readBytes(c.bytes);
    EXPECT_NE(reading.error, "");
    EXPECT_TRUE(reading.keywords.empty());
  }
  // A path that cannot be opened is also reported as an error rather than as an empty list.
  Reading missing;
  missing.error = readKeywordList("/nonexistent/quorvane/list.txt", [](std::string_view) { return true; });
  EXPECT_NE(missing.error, "");
}

}  // namespace
}  // namespace quorvane::library
