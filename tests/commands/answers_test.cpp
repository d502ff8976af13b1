/*
 * Checks the answer parsers with rows of raw answer bytes and the result each should give.
 * extractWordList gives each word followed by "\r\n". textBetween gives the bytes between a pair
 * of markers, or nothing. forEachRecommendedWord passes each word to a callback. The default
 * stepping is compared with Stepping::bytes, which the UTF-8 answers need.
 */
#include "answers/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {
namespace {

// A marker written with the GBK placeholder "#引号" for each quote: "b" and "end.
constexpr std::string_view kQuotedB = "\x23\xD2\xFD\xBA\xC5" "b" "\x23\xD2\xFD\xBA\xC5";
constexpr std::string_view kQuotedEnd = "\x23\xD2\xFD\xBA\xC5" "end";

// Each piece after a word marker gives one line ending in "\r\n", even when it is empty. Lead
// bytes, escapes and marker text inside a word stay in the output as they came.
TEST(ExtractWordList, TakesEachWordBetweenItsMarkers) {
  struct Row {
    const char* name;
    std::string_view answer;
    std::string_view expected;
  };
  const Row rows[] = {
      {"empty answer", "", ""},
      {"no word marker", "{\"status\":0,\"data\":[]}", ""},
      {"begins with the word marker", "{\"word\":\"A\",\"total\":1}", "A\r\n"},
      {"two words with more fields",
       "{\"data\":[{\"word\":\"A\",\"total\":12,\"x\":1},{\"word\":\"B\",\"total\":3}]}",
       "A\r\nB\r\n"},
      {"piece without the end marker gives an empty line",
       "x{\"word\":\"A\"}{\"word\":\"B\",\"total\":1}", "\r\nB\r\n"},
      {"piece beginning with the end marker", "{\"word\":\"\",\"total\":1}", "\r\n"},
      {"trail byte 7B before \"word\":\" is part of the word",
       "{\"word\":\"\x81\x7B\"word\":\"x\",\"total\":1}", "\x81\x7B\"word\":\"x\r\n"},
      {"quote of the end marker taken by a lead byte", "{\"word\":\"\x81\",\"total\":1}", "\r\n"},
      {"GBK word", "{\"word\":\"\xB0\xA1\xB0\xA1\",\"total\":5}", "\xB0\xA1\xB0\xA1\r\n"},
      {"escapes stay as they stand", "{\"word\":\"a\\\"b\\u4e2d\",\"total\":1}",
       "a\\\"b\\u4e2d\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(extractWordList(row.answer), row.expected);
  }
}

// kVolumes holds both figures in one answer, so the today and total marker pairs are each tested
// against the same bytes.
TEST(TextBetween, TakesTheBytesBetweenTheMarkerPair) {
  constexpr std::string_view kVolumes =
      "{\"status\":0,\"data\":{\"biznum\":\"12\",\"totalnum\":\"345\"},\"success\":\"true\"}";
  struct Row {
    const char* name;
    std::string_view text;
    std::string_view left;
    std::string_view right;
    std::string_view expected;
  };
  const Row rows[] = {
      {"today figure", kVolumes, kTodayLeft, kTodayRight, "12"},
      {"total figure", kVolumes, kTotalLeft, kTotalRight, "345"},
      {"left marker missing", "{\"totalnum\":\"345\"},\"success\":\"", kTodayLeft, kTodayRight, ""},
      {"right marker missing", "{\"biznum\":\"12\"}", kTodayLeft, kTodayRight, ""},
      {"right marker before the left one is skipped",
       "\",\"totalnum\":\"x{\"biznum\":\"12\",\"totalnum\":\"3", kTodayLeft, kTodayRight, "12"},
      {"empty value", "{\"biznum\":\"\",\"totalnum\":\"3\"}", kTodayLeft, kTodayRight, ""},
      {"placeholder stands for a quote", "x\"b\"42\"end", kQuotedB, kQuotedEnd, "42"},
      {"bytes copied exactly", "{\"biznum\":\"-1,234 \xB0\xA1\",\"totalnum\":\"", kTodayLeft,
       kTodayRight, "-1,234 \xB0\xA1"},
      {"quote taken by a lead byte does not start the right marker",
       "{\"biznum\":\"\x81\",\"totalnum\":\"5\",\"totalnum\":\"", kTodayLeft, kTodayRight,
       "\x81\",\"totalnum\":\"5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(textBetween(row.text, row.left, row.right), row.expected);
  }
}

// A UTF-8 answer cut with byte stepping, as the batch companion reads it: the
// same markers, and a character whose last byte GBK stepping would pair with
// the quote of the end marker stays whole.
TEST(RecommendedWordsInUtf8, CutsAtTheSameMarkersWithoutLosingCharacters) {
  // Each row lists the words the callback should get in order. An empty list means the callback is
  // never called.
  struct Row {
    const char* name;
    std::string_view answer;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"empty answer", "", {}},
      {"three-byte character before the end marker (中)",
       "{\"word\":\"\xE4\xB8\xAD\",\"total\":1},{\"word\":\"b\",\"total\":2}", {"\xE4\xB8\xAD", "b"}},
      {"character outside GBK (U+20000)", "{\"word\":\"\xF0\xA0\x80\x80x\",\"total\":1}",
       {"\xF0\xA0\x80\x80x"}},
      {"piece without the end marker gives an empty word", "{\"word\":\"a\"}{\"word\":\"b\",\"total\":1}",
       {"", "b"}},
      {"raw line ends stay in the word", "{\"word\":\"a\r\nb\",\"total\":1}", {"a\r\nb"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> words;
    // The third argument picks byte stepping, and the callback copies each word, because the view
    // it receives points into the answer.
    forEachRecommendedWord(
        row.answer, [&words](std::string_view word) { words.emplace_back(word); }, Stepping::bytes);
    EXPECT_EQ(words, row.expected);
  }
  // The fault byte stepping avoids: GBK stepping pairs the last byte of 中
  // with the quote, so the end marker is not found and the word is lost.
  std::vector<std::string> gbkWords;
  // Without a third argument, the default stepping is used. The expected single empty word shows
  // that the word is lost, as the comment above describes.
  forEachRecommendedWord("{\"word\":\"\xE4\xB8\xAD\",\"total\":1}",
                         [&gbkWords](std::string_view word) { gbkWords.emplace_back(word); });
  EXPECT_EQ(gbkWords, std::vector<std::string>{""});
}

// A three-byte character comes before the volume markers. With byte stepping, both markers after
// it must still be found.
TEST(TextBetweenInUtf8, FindsTheVolumeMarkersAfterAnyCharacter) {
  constexpr std::string_view kAnswer = "{\"k\":\"\xE4\xB8\xAD\",\"data\":{\"biznum\":\"7\",\"totalnum\":\"8\"},\"success\":\"t\"}";
  EXPECT_EQ(textBetween(kAnswer, kTodayLeft, kTodayRight, Stepping::bytes), "7");
  EXPECT_EQ(textBetween(kAnswer, kTotalLeft, kTotalRight, Stepping::bytes), "8");
}

}  // namespace
}  // namespace quorvane
