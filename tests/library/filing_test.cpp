// What a miner records reaches the keyword tables: at its commit, or, when
// the run ended without one, from its fetch log at the next opening of the
// library; and the log keeps every byte, and stops at a damaged record.

#include "library/filing.h"

#include "library/fetch_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/clock.h"
#include "library/file_keyword_store.h"
#include "library/library_file.h"
#include "library/sqlite.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

// The log of a run that ended without filing, as a kill leaves it: written,
// and its lock gone with the process.
void leaveLog(const fs::path& library, const std::vector<Fetched>& records) {
  FetchLog log(library, library.string());
  for (const Fetched& record : records) log.append(record);
}

std::size_t logsBeside(const fs::path& library) {
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(library.parent_path())) {
    logs += entry.path().filename().string().starts_with(library.filename().string() + "-fetched-") ? 1 : 0;
  }
  return logs;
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
    FileKeywordStore store(database);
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
  EXPECT_EQ(logsBeside(library()), 0u) << "a log whose records are filed";
}

TEST_F(FilingTest, WhatAKilledRunLoggedIsFiledWhenTheLibraryIsNextOpened) {
  for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ExistingOnly}) {
    SCOPED_TRACE(mode == OpenMode::ReadOnly ? "a reader" : "a writer");
    fs::remove(library());
    (void)openLibrary(library(), OpenMode::CreateIfMissing, "write");
    // A second fetch of a keyword replaces its answer.
    leaveLog(library(), {FetchedAnswer{"seed", 100, {"a", "b"}}, FetchedAnswer{"a", 100, {"a1"}},
                         FetchedAnswer{"seed", 101, {"b", "c"}}, FetchedVolumes{"c", 101, "2026-12-13", 1, 2}});
    ASSERT_EQ(logsBeside(library()), 1u);
    Database opened = openLibrary(library(), mode, "export");
    EXPECT_EQ(answerOf(opened, "seed"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(answerOf(opened, "a"), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(opened.queryInteger("SELECT total FROM volume JOIN keyword ON keyword.id = volume.keyword "
                                  "WHERE key = 'c'"),
              2);
    EXPECT_EQ(opened.queryInteger("SELECT count(*) FROM keyword"), 5);  // seed, a, b, c, a1
    EXPECT_EQ(logsBeside(library()), 0u);
  }
}

TEST_F(FilingTest, ALiveRunsLogIsLeftAlone) {
  (void)openLibrary(library(), OpenMode::CreateIfMissing, "write");
  FetchLog live(library(), library().string());
  live.append(FetchedAnswer{"seed", 100, {"a"}});
  {
    Database opened = openLibrary(library(), OpenMode::ExistingOnly, "write");
    EXPECT_EQ(opened.queryInteger("SELECT count(*) FROM keyword"), 0);
  }
  EXPECT_EQ(logsBeside(library()), 1u);
  live.remove();
  EXPECT_EQ(logsBeside(library()), 0u);
}

TEST_F(FilingTest, OfTwoAnswersForOneKeywordTheOneFetchedLaterStays) {
  Database database = openLibrary(library(), OpenMode::CreateIfMissing, "write");
  {
    Transaction transaction(database);
    Filer filer(database);
    filer.file(FetchedAnswer{"k", 200, {"newer"}});
    filer.file(FetchedAnswer{"k", 100, {"older"}});  // a miner that fetched first and filed last
    transaction.commit();
  }
  EXPECT_EQ(answerOf(database, "k"), (std::vector<std::string>{"newer"}));
  EXPECT_EQ(database.queryInteger("SELECT fetched_at FROM keyword WHERE key = 'k'"), 200);
}

TEST(FetchLogRecords, ComeBackWholeUpToTheFirstCutOrDamage) {
  const std::vector<Fetched> records = {
      FetchedAnswer{"手机", 1796083200, {"手机壳", std::string("a\0b", 3), "x\r\ny", "", "\xFF\xFE"}},
      FetchedVolumes{"手机", 1796083201, "2026-12-13", 12, 3400},
      // Lengths of one, two and three bytes.
      FetchedAnswer{std::string(200, 'k'), 1, {std::string(20'000, 'w'), std::string(127, 'a'), "b"}},
      FetchedAnswer{"no words", 7, {}},
  };
  std::string log;
  std::vector<std::size_t> ends;
  for (const Fetched& record : records) {
    log += encodeRecord(record);
    ends.push_back(log.size());
  }
  EXPECT_EQ(decodeRecords(log), records);
  // A kill cuts the last record anywhere: every record before the cut stays.
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 0; cut <= ends[1] + 64; ++cut) cuts.push_back(cut);  // every byte of the small ones
  for (std::size_t cut = ends[1] + 64; cut <= log.size(); cut += 997) cuts.push_back(cut);
  for (const std::size_t end : ends) cuts.insert(cuts.end(), {end - 1, end});
  for (const std::size_t cut : cuts) {
    const auto whole = static_cast<std::size_t>(
        std::count_if(ends.begin(), ends.end(), [&](std::size_t end) { return end <= cut; }));
    EXPECT_EQ(decodeRecords(std::string_view(log).substr(0, cut)).size(), whole) << "cut at " << cut;
  }
  // A changed byte inside the second record ends the log before it.
  std::string damaged = log;
  damaged[ends[0] + 12] ^= 0x20;
  EXPECT_EQ(decodeRecords(damaged).size(), 1u);
  // What a crash may leave instead of a record: zeros.
  EXPECT_EQ(decodeRecords(log.substr(0, ends[0]) + std::string(64, '\0')).size(), 1u);
}

}  // namespace
}  // namespace quorvane::library
