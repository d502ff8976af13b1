#include "text/word_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvane::text {
namespace {

TEST(WordMatcher, FindsWordsAnywhereInTheText) {
  const WordMatcher matcher({"招聘", "he", "she", "his", "hers", "北京"});
  struct Case {
    const char* name;
    std::string text;
    bool found;
  };
  const Case cases[] = {
      {"word at the start", "招聘手机", true},
      {"word at the end", "手机北京", true},
      {"word found through a suffix link", "ushers", true},
      {"prefix of a word only", "hi", false},
      {"word spread over a mismatch", "h_e", false},
      {"no word", "手机壳", false},
      {"empty text", "", false},
      // 北 is E5 8C 97, 京 E4 BA AC: the tail of one character and the head
      // of the next must not make a word of bytes that are no character.
      {"bytes of two words' characters", "\xE5\x8C\xE4\xBA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matcher.foundIn(c.text), c.found);
  }
}

TEST(WordMatcher, NoWordsOrOnlyEmptyOnesMatchNothing) {
  EXPECT_TRUE(WordMatcher({}).empty());
  EXPECT_FALSE(WordMatcher({}).foundIn("anything"));
  EXPECT_FALSE(WordMatcher({"", ""}).foundIn("anything"));
}

TEST(WordMatcher, AgreesWithASearchPerWordOnRandomTexts) {
  // A small alphabet makes overlaps and suffix links common; every byte
  // value, NUL and 0xFF included, occurs in some word.
  std::mt19937 random(20261212);
  const auto randomText = [&](std::size_t length, int alphabet) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(std::uniform_int_distribution<int>(0, alphabet - 1)(random) * (256 / alphabet));
    }
    return text;
  };
  for (int round = 0; round < 200; ++round) {
    const int alphabet = round % 2 == 0 ? 4 : 256;
    std::vector<std::string> words;
    const int wordCount = 1 + round % 40;
    for (int i = 0; i < wordCount; ++i) {
      words.push_back(randomText(1 + static_cast<std::size_t>(random() % 5), alphabet));
    }
    const WordMatcher matcher(words);
    for (int t = 0; t < 50; ++t) {
      const std::string text = randomText(static_cast<std::size_t>(random() % 30), alphabet);
      bool expected = false;
      for (const std::string& word : words) expected = expected || text.find(word) != std::string::npos;
      ASSERT_EQ(matcher.foundIn(text), expected) << "round " << round << " text " << t;
    }
  }
}

}  // namespace
}  // namespace quorvane::text
