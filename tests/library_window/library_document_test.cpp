// The library a window has open, over real files: bad files refused by name
// and left as they were, negative words that hide keywords from the table
// and bring them back, a run that prunes them, what the library remembers,
// and the last library opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library_file.h"
#include "library_window/keyword_rows.h"
#include "library_window/library_document.h"
#include "library_window/mining_job.h"
#include "tests/batch/miner_support.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/library_window/window_support.h"

namespace quorvane::library_window {
namespace {

namespace fs = std::filesystem;
using batch::testing::ScriptedService;
using batch::testing::sqliteCli;
using library::testing::LibraryBuilder;
using quorvane::testing::readFile;
using quorvane::testing::TempFolder;
using quorvane::testing::writeFile;
using testing::settle;
using testing::waitUntil;

// Each bad case checks that open fails, that the message names both the file and the reason, that
// the bytes on disk are unchanged, and that no "-wal" file appears beside it.
TEST(LibraryDocument, RefusesWhatIsNoLibraryByNameAndLeavesItAsItWas) {
  TempFolder folder;
  writeFile(folder / "notes.db", "plain text, not a database");
  writeFile(folder / "empty.db", "");
  // other.db is a real SQLite database that this program did not make, so its expected reason is
  // "another program" rather than "not a SQLite database".
  ASSERT_TRUE(sqliteCli(folder / "other.db", "CREATE TABLE t (x); INSERT INTO t VALUES (1);", folder));
  {
    // The braces close this Database before the loop opens the same file again, and user_version
    // 99 is what makes the loop expect "newer format".
    library::Database newer = library::openLibrary(folder / "newer.db", library::OpenMode::CreateIfMissing, "write");
    newer.execute("PRAGMA user_version = 99");
  }
  struct Bad {
    const char* name;
    bool create;
    const char* reason;
  };
  // notes.db is tried with create both false and true, so asking to create never overwrites a file
  // that is there; missing.db with create false is refused, not made.
  for (const Bad& bad : {Bad{"notes.db", false, "not a SQLite database"}, Bad{"notes.db", true, "not a SQLite database"},
                         Bad{"other.db", true, "another program"}, Bad{"newer.db", false, "newer format"},
                         Bad{"empty.db", false, "empty"}, Bad{"missing.db", false, "no such file"}}) {
    const fs::path file = folder / bad.name;
    // An empty string stands for "no file", so for missing.db the later comparison also proves
    // that open did not create it.
    const std::string before = fs::exists(file) ? readFile(file) : std::string();
    OpenError error;
    EXPECT_FALSE(LibraryDocument::open(file, bad.create, error)) << bad.name;
    EXPECT_NE(error.message.find(bad.name), std::string::npos) << error.message;
    EXPECT_NE(error.message.find(bad.reason), std::string::npos) << error.message;
    EXPECT_EQ(fs::exists(file) ? readFile(file) : std::string(), before) << bad.name;
    EXPECT_FALSE(fs::exists(folder / (std::string(bad.name) + "-wal"))) << bad.name;
  }
  OpenError error;
  // A non-ASCII name checks that the path reaches the disk intact; the sqlite output then shows
  // the new file's application_id and user_version, one per line.
  auto made = LibraryDocument::open(folder / "新词库.db", true, error);
  ASSERT_TRUE(made) << error.message;
  EXPECT_EQ(made->file(), folder / "新词库.db");
  EXPECT_EQ(sqliteCli(folder / "新词库.db", "PRAGMA application_id; PRAGMA user_version;", folder),
            std::to_string(library::kApplicationId) + "\n" + std::to_string(library::kLibraryFormat) + "\n");
}

TEST(LibraryDocument, NegativeWordsHideKeywordsAndBringThemBack) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  std::int64_t phone = 0;
  {
    // The builder gives ids 1 to 4 in the order the keywords are added, which the shownIds checks
    // below rely on; its scope ends before the document opens the file.
    LibraryBuilder builder(file);
    builder.keyword("苹果手机");
    builder.keyword("二手手机");
    phone = builder.keyword("手机壳");
    builder.keyword("二手 电脑");
    builder.volume(phone, "2026-01-01", 1, 10);
    builder.volume(phone, "2026-01-02", 3, 12);
  }
  OpenError error;
  auto document = LibraryDocument::open(file, false, error);
  ASSERT_TRUE(document) << error.message;
  EXPECT_EQ(document->history(phone).size(), 2u);
  EXPECT_EQ(document->history(phone).back().total, 12);

  // KeywordRows reads the file on its own thread, so each change made through the document needs
  // refresh() and settle() before its counts show the change.
  KeywordRows rows(file, nullptr);
  ASSERT_TRUE(settle(rows));
  EXPECT_EQ(rows.counts().hidden, 0u);

  EXPECT_TRUE(document->addNegativeWord("二手"));
  // The word is compared after trimming, so surrounding spaces make a duplicate and the call
  // returns false.
  EXPECT_FALSE(document->addNegativeWord(" 二手 "));  // the same word
  EXPECT_FALSE(document->addNegativeWord("　"));      // blanks alone would hide everything
  rows.refresh();
  ASSERT_TRUE(settle(rows));
  // "二手" hides ids 2 and 4, including "二手 电脑", whose space sits after the word; ids 1 and 3 stay
  // shown.
  EXPECT_EQ(rows.counts().hidden, 2u);
  EXPECT_EQ(rows.counts().inLibrary, 2u);
  EXPECT_EQ(rows.shownIds(), (std::vector<std::int64_t>{1, 3}));

  writeFile(folder / "words.txt", "\xc6\xbb\xb9\xfb\r\n# a comment\r\n");  // GBK: 苹果
  // Only one word is added, so the comment line is skipped and the CR LF is stripped from the
  // word.
  EXPECT_EQ(document->importNegativeWords(folder / "words.txt").added, 1u);
  // A file that cannot be read reports error text through the result rather than failing the call.
  EXPECT_NE(document->importNegativeWords(folder / "gone.txt").error, "");
  EXPECT_EQ(document->negativeWords(), (std::vector<std::string>{"二手", "苹果"}));
  rows.refresh();
  ASSERT_TRUE(settle(rows));
  EXPECT_EQ(rows.shownIds(), (std::vector<std::int64_t>{3}));

  // Hidden, not deleted: removing the words brings every keyword back.
  document->removeNegativeWord("二手");
  document->removeNegativeWord("苹果");
  rows.refresh();
  ASSERT_TRUE(settle(rows));
  EXPECT_EQ(rows.counts().hidden, 0u);
  EXPECT_EQ(rows.shownIds(), (std::vector<std::int64_t>{1, 2, 3, 4}));
  // The keyword table still holds all four rows, because negative words only filter what is shown.
  EXPECT_EQ(sqliteCli(file, "SELECT count(*) FROM keyword;", folder), "4\n");
}

TEST(LibraryDocument, AMiningRunPrunesTheStoredNegativeWords) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  OpenError error;
  auto document = LibraryDocument::open(file, true, error);
  ASSERT_TRUE(document) << error.message;
  ASSERT_TRUE(document->addNegativeWord("二手"));
  ScriptedService service;
  // The scripted suggestions for "手机" include two that contain "二手", and "手机壳" returns one such
  // word and one clean one.
  service.setWords("手机", {"二手手机", "手机壳", "手机 二手"});
  service.setWords("手机壳", {"二手手机壳", "透明手机壳"});
  MiningJob job(file, MiningSettings{.seeds = {"手机"}, .depth = 3, .pauseMs = 0, .host = service.host()}, nullptr);
  ASSERT_TRUE(waitUntil([&] { return job.progress().finished; }));
  EXPECT_EQ(job.progress().message, "");
  // Neither recorded nor expanded.
  EXPECT_EQ(sqliteCli(file, "SELECT shown FROM keyword ORDER BY shown;", folder), "手机\n手机壳\n透明手机壳\n");
  // No request ever sent contains "二手", so a pruned word is never used as a seed for a deeper
  // query.
  for (const std::string& asked : service.asked()) EXPECT_EQ(asked.find("二手"), std::string::npos) << asked;
}

TEST(LibraryDocument, RemembersSettingsAndTheLastLibrary) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  {
    OpenError error;
    auto document = LibraryDocument::open(file, true, error);
    ASSERT_TRUE(document) << error.message;
    // A key that was never set gives nullopt, not an empty string.
    EXPECT_EQ(document->setting("roots.words"), std::nullopt);
    document->setSetting("roots.words", "/home/用户/词典.txt");
  }
  OpenError error;
  // Reopening after the scope closed the first document shows that the setting is stored in the
  // library file itself.
  auto again = LibraryDocument::open(file, false, error);
  ASSERT_TRUE(again) << error.message;
  EXPECT_EQ(again->setting("roots.words"), "/home/用户/词典.txt");

  const auto config = folder / "config" / "quorvane";
  // The config folder does not exist yet; before anything is remembered, lastLibrary gives
  // nullopt.
  EXPECT_EQ(lastLibrary(config), std::nullopt);
  rememberLibrary(config, file);
  EXPECT_EQ(lastLibrary(config), file);
  fs::remove(file);
  // The path is still remembered, but a file that no longer exists is not offered.
  EXPECT_EQ(lastLibrary(config), std::nullopt);  // gone: nothing to open
}

}  // namespace
}  // namespace quorvane::library_window
