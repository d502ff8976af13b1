/*
 * Checks normaliseKeyword against a table of inputs and expected keys, checks that applying it
 * twice changes nothing, and checks that NegativeWords normalises both its words and the tested
 * keyword before looking for a word inside it.
 */
#include "text/keyword_key.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvane::text {
namespace {

struct KeyCase {
  const char* name;
  std::string_view text;
  std::string_view key;
};

TEST(NormaliseKeyword, FoldsWhatUsersDoNotMeanAndKeepsTheRest) {
  using namespace std::string_view_literals;
  // Each row is one input and the key expected for it, with hex escapes giving the raw bytes; the
  // sv literals on the NUL row keep all three bytes, where a plain literal would end the view at
  // the NUL.
  const KeyCase cases[] = {
      {"empty", "", ""},
      {"plain ASCII lower case", "iphone 15", "iphone 15"},
      {"ASCII upper case", "iPhone PRO", "iphone pro"},
      {"full-width letters and digits", "\xEF\xBC\xA9\xEF\xBD\x90\xEF\xBD\x88\xEF\xBC\x91\xEF\xBC\x95", "iph15"},  // Ｉｐｈ１５
      {"first and last full-width characters", "\xEF\xBC\x81\xEF\xBD\x9E", "!~"},  // ！～
      {"full-width grave accent, first of the second block", "\xEF\xBD\x80", "`"},
      {"just past the full-width block stays", "\xEF\xBD\x9F", "\xEF\xBD\x9F"},  // U+FF5F
      {"ideographic space inside", "\xE6\x89\x8B\xE6\x9C\xBA\xE3\x80\x80\xE5\xA3\xB3", "\xE6\x89\x8B\xE6\x9C\xBA \xE5\xA3\xB3"},
      {"runs of blanks and tabs", "a \t  b\t\tc", "a b c"},
      {"blanks at both ends, ideographic ones too", " \t\xE3\x80\x80" "abc" "\xE3\x80\x80 ", "abc"},
      {"only blanks", " \t \xE3\x80\x80", ""},
      {"CR and LF are not blanks", " a\r\nb \n", "a\r\nb \n"},
      {"CR between blanks splits the run", "a \r b", "a \r b"},
      {"Chinese passes unchanged", "\xE6\x89\x8B\xE6\x9C\xBA", "\xE6\x89\x8B\xE6\x9C\xBA"},
      {"non-ASCII letters keep their case", "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // Été
      {"invalid UTF-8 passes unchanged", "\xFF\xC3 A\x80", "\xFF\xC3 a\x80"},
      {"a cut full-width character at the end", "A\xEF\xBC", "a\xEF\xBC"},
      {"an embedded NUL", "A\0B"sv, "a\0b"sv},
      {"quotes and commas", "\"A\",B", "\"a\",b"},
  };
  for (const KeyCase& row : cases) {
    // SCOPED_TRACE names the failing row, since every row shares one EXPECT.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(normaliseKeyword(row.text), row.key);
  }
}

TEST(NormaliseKeyword, IsIdempotent) {
  // The inputs mix runs of blanks, full-width letters and a line end, so a second pass would show
  // any folding that produces further foldable text.
  for (const std::string_view text : {"  Ａ Ｂ\t\tc ", "x\xE3\x80\x80\xE3\x80\x80Y", "\xEF\xBC\xA1\r\n"}) {
    const std::string once = normaliseKeyword(text);
    EXPECT_EQ(normaliseKeyword(once), once) << text;
  }
}

TEST(NegativeWords, ExcludeKeywordsHoldingANegativeWordAfterNormalising) {
  // The blank-only entry normalises to nothing and must exclude nothing; a longer word that
  // contains another is still matched through the shorter one.
  const NegativeWords negative({"招聘", "  ", "ＶＩＶＯ", "二手\t 回收", "招聘会"});
  struct Row {
    const char* name;
    std::string_view keyword;
    bool excluded;
  };
  const Row rows[] = {
      {"holds the word", "\xE6\x89\x8B\xE6\x9C\xBA\xE6\x8B\x9B\xE8\x81\x98", true},  // 手机招聘
      {"a longer negative word that a shorter one covers", "\xE6\x8B\x9B\xE8\x81\x98\xE4\xBC\x9A", true},
      {"full-width negative, ASCII keyword", "vivo x100", true},
      {"ASCII negative matched through case", "VIVO", true},
      {"blanks collapse on both sides", "\xE4\xBA\x8C\xE6\x89\x8B \xE5\x9B\x9E\xE6\x94\xB6\xE4\xBB\xB7", true},
      {"the blank-only negative excludes nothing", "iphone", false},
      {"a word split by a line end is not the word", "\xE6\x8B\x9B\r\n\xE8\x81\x98", false},
      {"a part of the word is not enough", "\xE6\x8B\x9B", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(negative.excludes(row.keyword), row.excluded);
  }
  // A list of blanks only leaves no words at all, and an empty list excludes any keyword.
  EXPECT_TRUE(NegativeWords({" ", "\t"}).empty());
  EXPECT_FALSE(NegativeWords().excludes("anything"));
}

}  // namespace
}  // namespace quorvane::text
