/*
 * Tests the pieces under the root index. splitPieces cuts text into Latin and digit runs and
 * single characters, grouped into stretches between separators, and isRootShaped decides which
 * words can be roots. DictionarySegmenter cuts keywords into dictionary words, with user words
 * able to change the cut. WordDictionary decodes a compact sorted word list and answers word and
 * prefix lookups.
 */
#include "library/roots/dictionary_segmenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "library/roots/segmenter.h"
#include "library/roots/word_dictionary.h"

namespace quorvane::roots {
namespace {

using namespace std::string_view_literals;

// Copies each view into a string so a result compares directly with a vector of strings.
std::vector<std::string> cut(const Segmenter& segmenter, std::string_view text) {
  std::vector<std::string> words;
  for (const std::string_view word : segmenter.segment(text)) words.emplace_back(word);
  return words;
}

// Built on first use and shared, because the built-in dictionary is large.
const DictionarySegmenter& builtInSegmenter() {
  static const DictionarySegmenter segmenter(WordDictionary::builtIn());
  return segmenter;
}

TEST(SplitPieces, KeepsLatinAndDigitRunsWholeAndStopsStretchesAtSeparators) {
  struct Row {
    const char* name;
    std::string_view text;
    std::vector<std::string> pieces;  // a leading '|' marks the start of a stretch
  };
  // Invalid UTF-8 never joins a run: a bad byte is a character of its own, and a cut sequence
  // stays together as one character. A point stays in a run only when it sits between digits.
  const Row rows[] = {
      {"empty", "", {}},
      {"only separators", " ,。！", {}},
      {"characters one by one", "手机壳", {"|手", "机", "壳"}},
      {"Latin and digits one run", "iphone15手机", {"|iphone15", "手", "机"}},
      {"digits then a character", "2026款", {"|2026", "款"}},
      {"a point between digits joins", "gpt3.5区别", {"|gpt3.5", "区", "别"}},
      {"a point elsewhere separates", "v2.x 1.", {"|v2", "|x", "|1"}},
      {"hyphen and blank separate", "type-c 线", {"|type", "|c", "|线"}},
      {"CJK punctuation separates", "手机，电脑", {"|手", "机", "|电", "脑"}},
      {"upper-case Latin is a run too", "MacBook", {"|MacBook"}},
      {"bad UTF-8 is a character of its own", "a\xFF\xE4\xB8", {"|a", "\xFF", "\xE4\xB8"}},
      {"embedded NUL separates", "ab\0cd"sv, {"|ab", "|cd"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> pieces;
    for (const Piece& piece : splitPieces(row.text)) {
      // startsStretch is set on the first piece of the text and on the first piece after any
      // separator.
      std::string shown = piece.startsStretch ? "|" : "";
      shown.append(piece.text);
      pieces.push_back(std::move(shown));
    }
    EXPECT_EQ(pieces, row.pieces);
  }
}

TEST(IsRootShaped, TwoCharactersOrALatinOrDigitRun) {
  EXPECT_TRUE(isRootShaped("手机"));
  EXPECT_TRUE(isRootShaped("iphone15"));
  EXPECT_TRUE(isRootShaped("5"));
  // A run followed by one character also counts, although a lone CJK character does not.
  EXPECT_TRUE(isRootShaped("u盘"));
  EXPECT_FALSE(isRootShaped("壳"));
  EXPECT_FALSE(isRootShaped(""));
}

TEST(DictionarySegmenter, CutsKeywordsIntoDictionaryWords) {
  struct Row {
    const char* name;
    std::string_view text;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {"empty", "", {}},
      {"product and question", "小米手机怎么样", {"小米", "手机", "怎么样"}},
      {"brand, model and price", "华为mate60价格", {"华为", "mate60", "价格"}},
      {"model run kept whole", "iphone15promax", {"iphone15promax"}},
      {"year before a measure word", "2026款凯美瑞", {"2026", "款", "凯美瑞"}},
      {"blanks separate words", "iphone 15 pro max价格", {"iphone", "15", "pro", "max", "价格"}},
      {"decimal run", "gpt4和gpt3.5区别", {"gpt4", "和", "gpt3.5", "区别"}},
      {"dictionary word spanning a run", "u盘启动盘制作", {"u盘", "启动盘", "制作"}},
      {"a run is not cut for a mixed word", "ssim卡", {"ssim", "卡"}},
      {"unknown characters stand alone", "喜茶新品", {"喜", "茶", "新品"}},
      {"punctuation is no word", "手机，电脑！", {"手机", "电脑"}},
      {"bad UTF-8 is kept as a word of its own", "手机\xFF", {"手机", "\xFF"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cut(builtInSegmenter(), row.text), row.words);
  }
}

TEST(DictionarySegmenter, UserWordsWinOverBuiltInWords) {
  WordDictionary dictionary = WordDictionary::builtIn();
  // The empty string and the second 抖音 must not disturb the cuts below.
  dictionary.addUserWords({"抖音", "小红书", "笔记本", "手机壳", "iphone", "", "抖音"});
  const DictionarySegmenter segmenter(std::move(dictionary));
  struct Row {
    const char* name;
    std::string_view text;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {"new words", "抖音和小红书直播", {"抖音", "和", "小红书", "直播"}},
      // The built-in dictionary has 笔记本电脑 as one word.
      {"a user word against a longer built-in one", "联想笔记本电脑", {"联想", "笔记本", "电脑"}},
      {"a user word against a likelier cut", "手机壳定制", {"手机壳", "定制"}},
      {"a user word never cuts a Latin run", "iphone15", {"iphone15"}},
      {"a user word matches as a run of its own", "iphone 15", {"iphone", "15"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cut(segmenter, row.text), row.words);
  }
  // The built-in segmenter still keeps 笔记本电脑 as one word, so adding user words changed only this
  // dictionary.
  EXPECT_EQ(cut(builtInSegmenter(), "联想笔记本电脑"), (std::vector<std::string>{"联想", "笔记本电脑"}));
}

TEST(WordDictionary, DecodesTheCompactFormAndAnswersPrefixes) {
  // ab, abc, b: "ab" shares nothing, "abc" shares two bytes with it.
  const WordDictionary dictionary = WordDictionary::fromCompactData("0ab\t3\n2c\t1\n0b\t4\n");
  ASSERT_EQ(dictionary.size(), 3u);
  const WordDictionary::Lookup a = dictionary.find("a");
  EXPECT_FALSE(a.isWord);
  EXPECT_TRUE(a.isPrefix);
  // Passing the earlier lookup's position continues the prefix search from there instead of from
  // the start.
  const WordDictionary::Lookup ab = dictionary.find("ab", a.position);
  EXPECT_TRUE(ab.isWord);
  EXPECT_TRUE(ab.isPrefix);
  EXPECT_NEAR(ab.logProbability, std::log(3.0 / 8.0), 1e-9);
  const WordDictionary::Lookup abc = dictionary.find("abc", ab.position);
  EXPECT_TRUE(abc.isWord);
  EXPECT_FALSE(abc.isPrefix);
  EXPECT_FALSE(dictionary.find("c").isWord);
  EXPECT_FALSE(dictionary.find("c").isPrefix);
  EXPECT_LT(dictionary.unknownLogProbability(), std::log(1.0 / 8.0));

  // Damaged data gives fewer or odd words, never a crash: a shared count past
  // the word before, lines without a count or a word, words out of order.
  const WordDictionary damaged =
      WordDictionary::fromCompactData("0z\t1\n0a\t1\nno tab\n0b\t0\n0c\tx\n\t3\n9d\t1\n\x01q\t2\n");
  // Lines with no tab, a zero or non-numeric count, or an empty word are dropped. The shared count
  // of 9 after "a" still yields "ad", and z kept before a shows out-of-order words survive.
  EXPECT_EQ(damaged.size(), 4u);
  for (const char* word : {"a", "ad", "q", "z"}) EXPECT_TRUE(damaged.find(word).isWord) << word;
  EXPECT_TRUE(damaged.find("a").isPrefix);
  // More than 300,000 built-in words: a build whose word data failed to load would fail here.
  EXPECT_GT(WordDictionary::builtIn().size(), 300'000u);
}

}  // namespace
}  // namespace quorvane::roots
