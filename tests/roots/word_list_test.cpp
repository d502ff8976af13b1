/*
 * Checks the roots word-list code. parseWordList turns raw file bytes in UTF-8 or GBK into
 * normalised words, and readWordList reads a file first and names its path in any error. StopRoots
 * holds a set of words and has a built-in default set. Each table row compares the whole resulting
 * vector, so the order and count of words matter.
 */
#include "library/roots/word_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::roots {
namespace {

using namespace std::string_view_literals;

TEST(ParseWordList, ReadsUtf8OrGbkAndNormalisesEachWord) {
  struct Row {
    const char* name;
    std::string_view bytes;
    std::vector<std::string> words;
  };
  // Rows cover a byte-order mark with CR LF line ends, a missing final line end, '#' comment
  // lines, and empty or all-blank lines. The last UTF-8 row shows the keyword normalisation:
  // full-width letters become lower case, outer blanks are trimmed and inner runs of blanks become
  // one.
  const Row rows[] = {
      {"empty", "", {}},
      {"UTF-8 with BOM and CR LF", "\xEF\xBB\xBF抖音\r\n小红书\r\n", {"抖音", "小红书"}},
      {"no last line end", "抖音\n小红书", {"抖音", "小红书"}},
      {"comments and blank lines skipped", "# brands\n\n  \n抖音\n", {"抖音"}},
      {"normalised as keywords are", "  ＩＰｈｏｎｅ  Pro \n", {"iphone pro"}},
      // 手机 and 电脑 in GBK.
      {"GBK", "\xCA\xD6\xBB\xFA\r\n\xB5\xE7\xC4\xD4\r\n", {"手机", "电脑"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parseWordList(row.bytes), row.words);
  }
  // Bytes in neither encoding throw WordListError rather than giving a partial list.
  EXPECT_THROW((void)parseWordList("\xFF\xFE" "a\0b\0"sv), WordListError);
  EXPECT_THROW((void)parseWordList("\xFF\xFF\n"), WordListError);
  // The same rule as seeds and keyword lists: GBK after a byte-order mark,
  // and a GBK pair no character has, are no word list either.
  EXPECT_THROW((void)parseWordList("\xEF\xBB\xBF\xCA\xD6\xBB\xFA\n"), WordListError);
  EXPECT_THROW((void)parseWordList("\xCA\xD6\xA2\xA0\n"), WordListError);
}

TEST(ReadWordList, NamesTheFileWhenItCannotBeRead) {
  // The random seed puts the run into the folder name, so two runs do not share files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quorvane-word-list-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "words.txt";
  std::ofstream(file, std::ios::binary) << "抖音\n";
  EXPECT_EQ(readWordList(file), std::vector<std::string>{"抖音"});

  // A missing file and a folder given as a file must both throw. The message must contain 'cannot
  // read ' followed by the path.
  for (const std::filesystem::path& bad : {folder / "missing.txt", folder}) {
    try {
      (void)readWordList(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const WordListError& error) {
      EXPECT_NE(std::string(error.what()).find("cannot read " + bad.string()), std::string::npos) << error.what();
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(StopRoots, DefaultsDropQuestionFormsButKeepTopics) {
  const StopRoots stopRoots = StopRoots::defaults();
  for (const char* word : {"怎么", "多少钱", "哪个好", "什么", "如何", "哪个", "多少"}) {
    EXPECT_TRUE(stopRoots.contains(word)) << word;
  }
  for (const char* word : {"价格", "推荐", "手机", "", "#"}) EXPECT_FALSE(stopRoots.contains(word)) << word;

  // A duplicate word collapses to one entry, and a set built from your own words holds none of the
  // defaults.
  const StopRoots own = StopRoots::fromWords({"手机", "手机"});
  EXPECT_EQ(own.size(), 1u);
  EXPECT_TRUE(own.contains("手机"));
  EXPECT_FALSE(own.contains("怎么"));
}

}  // namespace
}  // namespace quorvane::roots
