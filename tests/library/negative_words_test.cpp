// The negative words and settings a library keeps, on real library files.

#include "library/negative_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library_file.h"
#include "tests/support/temp_files.h"

namespace quorvane::library {
namespace {

using ::quorvane::testing::TempFolder;

std::vector<std::string> wordsOf(Database& database) {
  std::vector<std::string> words;
  for (const StoredNegativeWord& stored : storedNegativeWords(database)) words.push_back(stored.word);
  return words;
}

TEST(NegativeWords, AddsOneWordPerKeyInTheOrderAddedAndRemovesByKey) {
  const TempFolder folder;
  Database database = openLibrary(folder / "kw.db", OpenMode::CreateIfMissing, "write");
  struct Step {
    const char* name;
    bool add;  // false: remove
    std::string word;
    bool changed;
    std::vector<std::string> after;
  };
  const Step steps[] = {
      {"a new word", true, "二手", true, {"二手"}},
      {"a word with capitals, kept as typed", true, "  Free  Download ", true, {"二手", "  Free  Download "}},
      {"the same key in other case and width", true, "ＦＲＥＥ download", false, {"二手", "  Free  Download "}},
      {"blanks only", true, " \xE3\x80\x80 ", false, {"二手", "  Free  Download "}},
      {"the empty word", true, "", false, {"二手", "  Free  Download "}},
      {"a raw line end stays apart", true, "二手\n", true, {"二手", "  Free  Download ", "二手\n"}},
      {"removed by another spelling of its key", false, "free download", true, {"二手", "二手\n"}},
      {"removing a word not stored", false, "免费", false, {"二手", "二手\n"}},
      {"added again, it goes last", true, "Free download", true, {"二手", "二手\n", "Free download"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::int64_t before = negativeWordsVersion(database);
    const bool changed =
        step.add ? addNegativeWord(database, step.word) : removeNegativeWord(database, step.word);
    EXPECT_EQ(changed, step.changed);
    EXPECT_EQ(wordsOf(database), step.after);
    EXPECT_EQ(negativeWordsVersion(database) != before, step.changed);
  }
  const std::vector<std::string> keys = negativeWordKeys(database);
  EXPECT_EQ(keys, (std::vector<std::string>{"二手", "二手\n", "free download"}));

  const text::NegativeWords matcher = storedNegativeWordMatcher(database);
  EXPECT_TRUE(matcher.excludes("FREE   DOWNLOAD 手机"));
  EXPECT_TRUE(matcher.excludesKey("二手手机"));
  EXPECT_FALSE(matcher.excludesKey("freedownload"));
  EXPECT_FALSE(matcher.excludes("二 手"));
}

TEST(NegativeWords, AListIsAddedInOneGoWithItsCounts) {
  const TempFolder folder;
  Database database = openLibrary(folder / "kw.db", OpenMode::CreateIfMissing, "write");
  ASSERT_TRUE(addNegativeWord(database, "二手"));
  const NegativeWordsAdded added = addNegativeWords(database, {"回收", "二手", " ", "维修", "回收"});
  EXPECT_EQ(added.added, 2u);
  EXPECT_EQ(added.known, 2u);
  EXPECT_EQ(added.blank, 1u);
  EXPECT_EQ(wordsOf(database), (std::vector<std::string>{"二手", "回收", "维修"}));
}

TEST(NegativeWords, AChangeThroughAnotherConnectionChangesTheVersion) {
  const TempFolder folder;
  Database database = openLibrary(folder / "kw.db", OpenMode::CreateIfMissing, "write");
  Database other = openAnotherConnection(database);
  const std::int64_t start = negativeWordsVersion(database);
  ASSERT_TRUE(addNegativeWord(other, "a"));
  ASSERT_TRUE(addNegativeWord(other, "b"));
  const std::int64_t two = negativeWordsVersion(database);
  EXPECT_NE(two, start);
  // A removal and an addition leave as many words as before: still a change.
  ASSERT_TRUE(removeNegativeWord(other, "b"));
  ASSERT_TRUE(addNegativeWord(other, "c"));
  EXPECT_NE(negativeWordsVersion(database), two);
}

TEST(LibrarySettings, AreKeptByNameAndReplaced) {
  const TempFolder folder;
  const auto file = folder / "kw.db";
  {
    Database database = openLibrary(file, OpenMode::CreateIfMissing, "write");
    EXPECT_EQ(librarySetting(database, "roots.words"), std::nullopt);
    setLibrarySetting(database, "roots.words", "/data/品牌.txt");
    setLibrarySetting(database, "roots.stop", "a");
    setLibrarySetting(database, "roots.stop", "b");
    setLibrarySetting(database, "empty", "");
  }
  Database database = openLibrary(file, OpenMode::ReadOnly, "read");
  EXPECT_EQ(librarySetting(database, "roots.words"), "/data/品牌.txt");
  EXPECT_EQ(librarySetting(database, "roots.stop"), "b");
  EXPECT_EQ(librarySetting(database, "empty"), "");
  Database writer = openLibrary(file, OpenMode::ExistingOnly, "write");
  removeLibrarySetting(writer, "roots.stop");
  EXPECT_EQ(librarySetting(database, "roots.stop"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::library
