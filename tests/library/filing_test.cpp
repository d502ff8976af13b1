// What a miner records reaches the keyword tables: at its commit, or, when
// the run ended without one, at the next opening of the library; and the
// packed answers keep every byte.

#include "library/filing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/clock.h"
#include "library/keyword_store.h"
#include "library/library_file.h"
#include "library/sqlite.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

TEST(PackWords, GivesBackEveryByteAndStopsAtACut) {
  struct Row {
    const char* name;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {"no words", {}},
      {"an empty word among others", {"手机", "", "壳"}},
      {"NUL, CR, LF and invalid UTF-8", {std::string("a\0b", 3), "x\r\ny", "\xFF\xFE"}},
      {"a word longer than one length byte holds", {std::string(200, 'k'), std::string(20'000, 'w')}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string packed = packWords(row.words);
    EXPECT_EQ(unpackWords(packed), row.words);
    // Every cut gives the whole words before it, never a part of one.
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
      const std::vector<std::string> words = unpackWords(std::string_view(packed).substr(0, cut));
      ASSERT_LE(words.size(), row.words.size());
      EXPECT_TRUE(std::equal(words.begin(), words.end(), row.words.begin()));
      if (cut > 600) cut += 997;  // long words: a sample of cuts is enough
    }
  }
  // A length that no value could hold.
  EXPECT_TRUE(unpackWords(std::string(12, '\xFF')).empty());
}

class FilingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("quorvane-filing-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  [[nodiscard]] fs::path library() const { return m_folder / "kw.db"; }

  // The keyword's answer as the tables hold it, shown forms in order.
  static std::vector<std::string> answerOf(Database& database, std::string_view key) {
    Statement words = database.prepare(
        "SELECT c.shown FROM keyword AS p JOIN answer ON answer.parent = p.id JOIN keyword AS c ON c.id = answer.child "
        "WHERE p.key = ?1 ORDER BY answer.position");
    words.bind(1, key);
    std::vector<std::string> shown;
    while (words.step()) shown.emplace_back(words.columnText(0));
    return shown;
  }

  fs::path m_folder;
};

TEST_F(FilingTest, ACommitFilesAnswersVolumesAndReachedKeywords) {
  Database database = openLibrary(library(), OpenMode::CreateIfMissing, "write");
  {
    KeywordStore store(database);
    store.see("Seed");
    store.recordWords("Seed", {"手机 壳", "ＡＢＣ", "", "手机  壳", "x\r\ny"});
    store.recordVolumes("seed", "2026-12-13", {3, 40});
    store.see("lonely");
    store.commit();
    const auto recorded = store.recordedWords("  SEED ", 0);
    ASSERT_TRUE(recorded.has_value());
    // Empty keys and repeats of a key are left out; the first shown form stays.
    EXPECT_EQ(*recorded, (std::vector<std::string>{"手机 壳", "ＡＢＣ", "x\r\ny"}));
    const auto volumes = store.recordedVolumes("SEED", "2026-12-13");
    ASSERT_TRUE(volumes.has_value());
    EXPECT_EQ(volumes->total, 40);
    EXPECT_FALSE(store.recordedVolumes("seed", "2026-12-14").has_value());
    EXPECT_FALSE(store.recordedWords("seed", nowSeconds() + 10).has_value()) << "too old for that age";
  }
  EXPECT_EQ(database.queryInteger("SELECT count(*) FROM keyword"), 5);
  EXPECT_EQ(database.queryInteger("SELECT count(*) FROM keyword WHERE key = 'lonely'"), 1);
  EXPECT_EQ(database.queryInteger("SELECT count(*) FROM pending_answer"), 0);
  EXPECT_EQ(database.queryInteger("SELECT count(*) FROM pending_volume"), 0);
}

TEST_F(FilingTest, WhatAKilledRunLeftPendingIsFiledWhenTheLibraryIsNextOpened) {
  for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ExistingOnly}) {
    SCOPED_TRACE(mode == OpenMode::ReadOnly ? "a reader" : "a writer");
    fs::remove(library());
    {
      Database database = openLibrary(library(), OpenMode::CreateIfMissing, "write");
      // As a killed run leaves them: committed, not filed. A second fetch of
      // a keyword replaces its answer.
      Statement answer =
          database.prepare("INSERT INTO pending_answer (keyword, fetched_at, words) VALUES (?1, 100, ?2)");
      answer.bind(1, "seed").bindBlob(2, packWords({"a", "b"})).run();
      answer.bind(1, "a").bindBlob(2, packWords({"a1"})).run();
      answer.bind(1, "seed").bindBlob(2, packWords({"b", "c"})).run();
      database.execute("INSERT INTO pending_volume (keyword, fetched_at, day, today, total) "
                       "VALUES ('c', 100, '2026-12-13', 1, 2)");
    }
    Database opened = openLibrary(library(), mode, "export");
    EXPECT_EQ(answerOf(opened, "seed"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(answerOf(opened, "a"), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(opened.queryInteger("SELECT total FROM volume JOIN keyword ON keyword.id = volume.keyword "
                                  "WHERE key = 'c'"),
              2);
    EXPECT_EQ(opened.queryInteger("SELECT count(*) FROM keyword"), 5);  // seed, a, b, c, a1
    EXPECT_FALSE(anyPending(opened));
  }
}

TEST_F(FilingTest, OfTwoAnswersForOneKeywordTheOneFetchedLaterStays) {
  Database database = openLibrary(library(), OpenMode::CreateIfMissing, "write");
  const auto pend = [&](std::int64_t fetchedAt, const std::vector<std::string>& words) {
    Statement insert = database.prepare("INSERT INTO pending_answer (keyword, fetched_at, words) VALUES ('k', ?1, ?2)");
    insert.bind(1, fetchedAt).bindBlob(2, packWords(words));
    insert.run();
  };
  Filer filer(database);
  pend(200, {"newer"});
  pend(100, {"older"});  // a miner that fetched first and filed last
  {
    Transaction transaction(database);
    filer.filePending();
    transaction.commit();
  }
  EXPECT_EQ(answerOf(database, "k"), (std::vector<std::string>{"newer"}));
  EXPECT_EQ(database.queryInteger("SELECT fetched_at FROM keyword WHERE key = 'k'"), 200);
}

}  // namespace
}  // namespace quorvane::library
