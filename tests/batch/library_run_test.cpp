// quorvane-batch mining into a keyword library, as its users run it: the real
// program as a child process against a scripted keyword service on
// 127.0.0.1, real files in temporary folders, and the sqlite3 program reading
// the library as a second, independent reader.

#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/library_file.h"
#include "library/negative_words.h"
#include "tests/batch/miner_support.h"

namespace quorvane::batch {
namespace {

using namespace testing;
using namespace std::string_literals;

// A CSV field as the program writes it.
std::string field(std::string_view text) {
  // Returns `text` unchanged unless it holds a comma, quote, CR or LF. Otherwise it wraps the text
  // in quotes and doubles each quote inside. For example, say "hi" becomes "say ""hi""", and a,b
  // becomes "a,b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Copies `a` and appends `b`, so the options that name files come before the shared mining
// options.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives two uppercase hex digits per byte, high nibble first, which is the form of SQLite's hex().
// For example, "s" (0x73) gives "73". The cast to unsigned char keeps bytes of 0x80 and above from
// indexing with a negative value.
std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// The sqlite3 program's answer, or a skip of the rest of the test without it.
#define SQLITE_CLI_OR_SKIP(variable, library, sql, folder)                          \
  const auto variable##Answer = sqliteCli(library, sql, folder);                    \
  if (!variable##Answer) GTEST_SKIP() << "the sqlite3 program is not installed";     \
  const std::string& variable = *variable##Answer

constexpr const char* kNow = "QUORVANE_NOW=1767225600";  // 2026-01-01 00:00 UTC
// Goes to the child's environment together with kNow through ChildSettings, so every run in a test
// sees the same time and the same day.
constexpr const char* kToday = "QUORVANE_TODAY=2026-01-01";

// Mines once into a new library, mines once without one, then repeats the library run twice. The
// repeats must be answered wholly from the library.
TEST(MineIntoLibrary, TheSameCommandAgainSendsNoRequestAndWritesTheSameCsv) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  const ChildSettings clock{{kNow, kToday}};
  const fs::path library = folder / "kw.db";
  const fs::path csv = folder / "out.csv";
  const std::vector<std::string> run = {"--volumes", "-d", "2", "s0", "s1"};
  const auto command = service.arguments(joined({"--library", library.string(), "-o", csv.string()}, run));

  const Finished first = runBatch(command, folder, clock);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string firstCsv = readFile(csv);
  // Two answer words per keyword at depth 2: a header, 2 seeds, 4 words at depth 1 and 8 at depth
  // 2, 15 lines in all.
  EXPECT_EQ(lineCount(firstCsv), 1u + 2 + 4 + 8);
  // Word lists are asked only for keywords that will be expanded: 2 + 4 at depths 0 and 1. Volumes
  // are asked for all 14 keywords.
  EXPECT_EQ(service.requestCount(), (2u + 4) + (2 + 4 + 8)) << "words of depths 0 and 1, volumes of all";

  // The same run without a library writes the same CSV.
  const fs::path plain = folder / "plain.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", plain.string()}, run)), folder, clock).exitCode, 0);
  EXPECT_EQ(readFile(plain), firstCsv);

  service.clearRequests();
  const Finished again = runBatch(command, folder, clock);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(readFile(csv), firstCsv) << "the CSV of the run before is replaced by the same bytes";

  // Without -o a run into a library writes no CSV at all.
  const Finished noCsv = runBatch(service.arguments(joined({"--library", library.string()}, run)), folder, clock);
  EXPECT_EQ(noCsv.exitCode, 0) << noCsv.err;
  EXPECT_TRUE(noCsv.out.empty());
  EXPECT_EQ(service.requestCount(), 0u);

  SQLITE_CLI_OR_SKIP(counts, library,
                     "SELECT count(*), count(fetched_at) FROM keyword; SELECT count(*) FROM volume; "
                     "SELECT count(*) FROM answer; PRAGMA integrity_check;",
                     folder);
  // 14 keywords, of which the 6 at depths 0 and 1 have a fetch time. There are 14 volume rows and
  // 12 answer rows, two answer words for each of the 6 fetched keywords.
  EXPECT_EQ(counts, "14|6\n14\n12\nok\n");
}

// Moves a fixed clock forward through five runs on one library and checks which requests each run
// makes. The cut-offs are the 30-day default and --max-age.
TEST(MineIntoLibrary, AnswersOlderThanMaxAgeAndVolumesOfAnotherDayAreFetchedAgain) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  const fs::path library = folder / "kw.db";
  constexpr long long kStart = 1767225600;
  constexpr long long kDay = 86'400;
  struct Row {
    const char* name;
    long long now;
    const char* today;
    std::vector<std::string> options;
    std::vector<std::string> asked;
  };
  // Tracing the rows: row 2 refetches the words at kStart+10. Row 3 is 30 days less one second
  // after that, so the words are still used. Row 4 is exactly 30 days after, so they are asked
  // again, and the new day asks the volumes again. Row 5 is 31 days less one second after row 4's
  // fetch, which is under --max-age 31, so nothing is asked.
  const Row rows[] = {
      {"a new library asks for everything", kStart, "2026-01-01", {},
       {"volumes:s", "words:s", "volumes:s甲", "volumes:s乙"}},
      {"--max-age 0 asks for the words again; the volumes of today stay", kStart + 10, "2026-01-01",
       {"--max-age", "0"}, {"words:s"}},
      {"words a second short of 30 days old are used", kStart + 10 + 30 * kDay - 1, "2026-01-01", {}, {}},
      {"words 30 days old are asked again, the volumes on a new day too", kStart + 10 + 30 * kDay, "2026-01-31",
       {}, {"volumes:s", "words:s", "volumes:s甲", "volumes:s乙"}},
      {"--max-age 31 takes them again", kStart + 10 + 61 * kDay - 1, "2026-01-31", {"--max-age", "31"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    service.clearRequests();
    // Each row gets its own clock through the child's environment.
    const ChildSettings clock{{"QUORVANE_NOW=" + std::to_string(row.now), "QUORVANE_TODAY="s + row.today}};
    const Finished run =
        runBatch(service.arguments(joined({"--library", library.string(), "--volumes", "s"}, row.options)), folder,
                 clock);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(service.asked(), row.asked);
  }
  // Both days' figures are kept; the keyword's first and last sighting and
  // its last fetch are the runs' clocks.
  SQLITE_CLI_OR_SKIP(history, library,
                     "SELECT day, today, total FROM volume JOIN keyword ON keyword.id = volume.keyword "
                     "WHERE shown = 's' ORDER BY day; "
                     "SELECT first_seen, last_seen, fetched_at FROM keyword WHERE shown = 's';",
                     folder);
  // One volume row for each day. first_seen stays at the first run's clock and last_seen is the
  // last run's clock. fetched_at is row 4's clock, because row 5 used the stored answer.
  EXPECT_EQ(history, "2026-01-01|1|100\n2026-01-31|1|100\n" + std::to_string(kStart) + "|" +
                         std::to_string(kStart + 10 + 61 * kDay - 1) + "|" + std::to_string(kStart + 10 + 30 * kDay) +
                         "\n");
}

// Mines the same seeds with and without a library and checks that both prune the same way. A
// pruned keyword is neither written nor asked, and neither is anything under it.
TEST(MineIntoLibrary, NegativeWordsPruneWholeBranchesWithAndWithoutALibrary) {
  TempFolder folder;
  ScriptedService service;
  service.setWords("手机", {"手机招聘", "手机壳", "ＶＩＶＯ手机", "手机 回收"});
  service.setWords("手机壳", {"手机壳招聘会", "手机壳定制", "手机壳图片"});
  service.setWords("招聘网", {"招聘网站", "网站"});
  // "# 竞品", "vivo", a blank line and "定制", in GBK with CR LF lines.
  writeFile(folder / "negative.txt", "# \xBE\xBA\xC6\xB7\r\nvivo\r\n\r\n\xB6\xA8\xD6\xC6\r\n");
  const std::vector<std::string> run = {"--exclude", "招聘", "--exclude-file", (folder / "negative.txt").string(),
                                        "-d", "2", "手机", "招聘网"};
  // The seed 招聘网 holds a negative word and is kept: the user asked for it.
  const std::string expected = csvOf({"keyword,depth,parent", "手机,0,", "招聘网,0,", "手机壳,1,手机",
                                      "手机 回收,1,手机", "网站,1,招聘网", "手机壳图片,2,手机壳"});
  // Depth-2 keywords are written but not expanded with -d 2, so only the kept keywords of depths 0
  // and 1 are asked.
  const std::vector<std::string> expectedAsked = {"words:手机", "words:招聘网", "words:手机壳", "words:手机 回收",
                                                  "words:网站"};

  const fs::path plain = folder / "plain.csv";
  const Finished withoutLibrary = runBatch(service.arguments(joined({"-o", plain.string()}, run)), folder);
  EXPECT_EQ(withoutLibrary.exitCode, 0) << withoutLibrary.err;
  EXPECT_EQ(readFile(plain), expected);
  EXPECT_EQ(service.asked(), expectedAsked);

  service.clearRequests();
  const fs::path library = folder / "kw.db";
  const fs::path mined = folder / "mined.csv";
  const Finished withLibrary =
      runBatch(service.arguments(joined({"--library", library.string(), "-o", mined.string()}, run)), folder);
  EXPECT_EQ(withLibrary.exitCode, 0) << withLibrary.err;
  EXPECT_EQ(readFile(mined), expected);
  EXPECT_EQ(service.asked(), expectedAsked);

  // Nothing excluded reached the library; a later run with fewer negative
  // words finds the recorded answers pruned and does not bring them back.
  // The filing thread makes the keywords of seeds and answers in an order of
  // its own timing; what matters is which ones are there.
  SQLITE_CLI_OR_SKIP(shown, library, "SELECT shown FROM keyword ORDER BY shown;", folder);
  // ORDER BY uses SQLite's default byte comparison, so 手机 回收 sorts before 手机壳: the space byte is
  // lower.
  EXPECT_EQ(shown, "手机\n手机 回收\n手机壳\n手机壳图片\n招聘网\n网站\n");
}

// A library's stored negative words, changed between runs.
void storeNegativeWords(const fs::path& file, const std::vector<std::string>& add,
                        const std::vector<std::string>& remove = {}) {
  // CreateIfMissing lets this helper make the library before any run has touched it. An ASSERT
  // here ends only this helper, not the calling test.
  library::Database database = library::openLibrary(file, library::OpenMode::CreateIfMissing, "write");
  for (const std::string& word : add) ASSERT_TRUE(library::addNegativeWord(database, word));
  for (const std::string& word : remove) ASSERT_TRUE(library::removeNegativeWord(database, word));
}

// Three runs of one command. The stored negative words change before each run, and the run's
// answers come from the service or from the library.
TEST(MineIntoLibrary, StoredNegativeWordsPruneFetchedAndRecordedAnswers) {
  TempFolder folder;
  ScriptedService service;
  service.setWords("手机", {"手机壳", "二手手机", "手机回收"});
  service.setWords("手机壳", {"手机壳定制", "二手手机壳"});
  service.setWords("手机回收", {"回收价格"});
  const fs::path library = folder / "kw.db";
  const fs::path mined = folder / "mined.csv";
  const std::vector<std::string> command =
      service.arguments({"--library", library.string(), "-o", mined.string(), "-d", "2", "手机"});
  // 二手 is stored before the first run, so the answers holding it are dropped as they arrive and
  // never reach the library.
  storeNegativeWords(library, {"二手"});

  struct Run {
    const char* name;
    std::vector<std::string> add;
    std::vector<std::string> remove;
    std::vector<std::string> rows;
    std::vector<std::string> asked;
  };
  // Run 2 adds 回收: 手机回收 and 回收价格 below it vanish from the CSV without a request. Run 3 removes
  // both words: 手机回收 returns from the record, but the 二手 words cannot, because they were never
  // stored.
  const Run runs[] = {
      {"fetched answers lose the stored word's keywords before they are recorded",
       {},
       {},
       {"keyword,depth,parent", "手机,0,", "手机壳,1,手机", "手机回收,1,手机", "手机壳定制,2,手机壳",
        "回收价格,2,手机回收"},
       {"words:手机", "words:手机壳", "words:手机回收"}},
      {"a word stored since prunes the recorded answers, with what lay under them",
       {"回收"},
       {},
       {"keyword,depth,parent", "手机,0,", "手机壳,1,手机", "手机壳定制,2,手机壳"},
       {}},
      {"removing the words brings back what was recorded; what was pruned was never recorded",
       {},
       {"二手", "回收"},
       {"keyword,depth,parent", "手机,0,", "手机壳,1,手机", "手机回收,1,手机", "手机壳定制,2,手机壳",
        "回收价格,2,手机回收"},
       {}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    storeNegativeWords(library, run.add, run.remove);
    service.clearRequests();
    const Finished done = runBatch(command, folder);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(readFile(mined), csvOf(run.rows));
    EXPECT_EQ(service.asked(), run.asked);
  }
  // The stored-word filter ran before filing, so no keyword holding 二手 was ever written to the
  // library.
  SQLITE_CLI_OR_SKIP(pruned, library, "SELECT count(*) FROM keyword WHERE shown LIKE '%二手%';", folder);
  EXPECT_EQ(pruned, "0\n");
}

// Each pair goes into one answer. When the two spellings count as one keyword, only the first
// spelling appears, in its own bytes. Otherwise both appear.
TEST(MineIntoLibrary, KeywordsThatDifferOnlyInWidthCaseOrBlanksAreOne) {
  struct Pair {
    const char* name;
    std::string first;
    std::string second;
    bool same;
  };
  const Pair pairs[] = {
      {"ASCII case", "iPhone", "iphone", true},
      {"full-width letters", "ＧＰＳ定位", "gps定位", true},
      {"full-width digit", "音箱１", "音箱1", true},
      {"ideographic space", "华为\xE3\x80\x80mate", "华为 mate", true},
      {"blanks around and runs inside", "  苹果  手机 ", "苹果 手机", true},
      {"tabs", "耳机\t\t蓝牙", "耳机 蓝牙", true},
      {"a blank inside is not nothing", "手表 x", "手表x", false},
      {"a line end is not a blank", "鼠标\r\n", "鼠标", false},
      {"traditional and simplified stay apart", "顯示器", "显示器", false},
      {"full-width punctuation", "路由器！", "路由器!", true},
      {"non-ASCII case stays", "Été", "été", false},
  };
  std::vector<std::string> answer;
  std::vector<std::string> lines = {"keyword,depth,parent", "s,0,"};
  std::set<std::string> distinct = {"s"};
  for (const Pair& pair : pairs) {
    answer.push_back(pair.first);
    answer.push_back(pair.second);
    lines.push_back(field(pair.first) + ",1,s");
    // A pair that counts as one keeps only the spelling seen first, so the second adds no CSV
    // line.
    if (!pair.same) lines.push_back(field(pair.second) + ",1,s");
  }
  // Blanks alone are no keyword at all.
  answer.push_back("\xE3\x80\x80 ");

  TempFolder folder;
  ScriptedService service;
  service.setWords("s", answer);
  const fs::path plain = folder / "plain.csv";
  const fs::path mined = folder / "mined.csv";
  const fs::path library = folder / "kw.db";
  ASSERT_EQ(runBatch(service.arguments({"-o", plain.string(), "s"}), folder).exitCode, 0);
  ASSERT_EQ(runBatch(service.arguments({"--library", library.string(), "-o", mined.string(), "s"}), folder).exitCode,
            0);
  const std::string expected = csvOf(lines);
  // With and without a library, the de-duplication must give the same bytes.
  for (const fs::path& csv : {plain, mined}) {
    SCOPED_TRACE(csv.filename().string());
    EXPECT_EQ(readFile(csv), expected);
  }
  // The same de-duplication by the library: one keyword per key, across runs.
  ASSERT_EQ(runBatch(service.arguments({"--library", library.string(), "--max-age", "0", "S"}), folder).exitCode, 0);
  SQLITE_CLI_OR_SKIP(count, library, "SELECT count(*), count(DISTINCT key) FROM keyword;", folder);
  // lines.size() - 1 leaves out the header. This counts the seed plus every distinct answer
  // keyword.
  EXPECT_EQ(count, std::to_string(lines.size() - 1) + "|" + std::to_string(lines.size() - 1) + "\n");
}

TEST(MineIntoLibrary, AwkwardKeywordsKeepEveryByteThroughTheLibrary) {
  TempFolder folder;
  ScriptedService service;
  // A comma, quotes, a raw CR and LF, SQL's own quote, a character GBK lacks,
  // an emoji, a control character and bytes that are not UTF-8.
  const std::vector<std::string> awkward = {"a,b",        "say \"hi\"",       "cr\rx",       "lf\nx",
                                            "it's; --",   "\xF0\xA0\x80\x80", "\xF0\x9F\x98\x80 ok",
                                            "ctl\x01x",   "bad\xFF\xFEutf8"};
  service.setWords("s", awkward);
  const fs::path library = folder / "kw.db";
  const fs::path csv = folder / "out.csv";
  // With -d 2 each awkward word at depth 1 is itself asked, so the request log checks those bytes
  // too.
  const auto command = service.arguments({"--library", library.string(), "-d", "2", "-o", csv.string(), "s"});
  ASSERT_EQ(runBatch(command, folder).exitCode, 0);
  std::vector<std::string> lines = {"keyword,depth,parent", "s,0,"};
  for (const std::string& word : awkward) lines.push_back(field(word) + ",1,s");
  EXPECT_EQ(readFile(csv), csvOf(lines));
  std::vector<std::string> expectedAsked = {"words:s"};
  for (const std::string& word : awkward) expectedAsked.push_back("words:" + word);
  EXPECT_EQ(service.asked(), expectedAsked);

  // Read back from the library alone, the same bytes.
  service.clearRequests();
  // The second run is answered from the library alone, so the CSV's bytes must have survived
  // storage.
  ASSERT_EQ(runBatch(command, folder).exitCode, 0);
  EXPECT_EQ(readFile(csv), csvOf(lines));
  EXPECT_EQ(service.requestCount(), 0u);
  std::string expectedHex = hexOf("s") + "\n";
  for (const std::string& word : awkward) expectedHex += hexOf(word) + "\n";
  // Compared as hex, so the sqlite3 program's text output cannot blur CR, LF, control bytes or
  // invalid UTF-8. Keyword ids follow the order of filing: the seed, then the answer.
  SQLITE_CLI_OR_SKIP(hex, library, "SELECT hex(shown) FROM keyword ORDER BY id;", folder);
  EXPECT_EQ(hex, expectedHex);
}

// Kills the library run at several points, restarting it each time, then lets it finish. Across
// all runs the requests must be the reference's, with at most the in-flight one repeated per kill.
TEST(MineIntoLibrary, KilledRunsGoOnWhenRunAgainAskingOnlyTheRequestInFlightTwice) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  const std::vector<std::string> run = {"--volumes", "-d", "3", "s0", "s1"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, run)), folder).exitCode, 0);
  const std::vector<std::string> referenceAsked = service.asked();
  // 14 word requests for depths 0 to 2, plus volumes for all 30 keywords of depths 0 to 3.
  ASSERT_EQ(referenceAsked.size(), (2u + 4 + 8) + (2 + 4 + 8 + 16));
  service.clearRequests();

  const fs::path library = folder / "kw.db";
  const fs::path output = folder / "out.csv";
  // A pause makes room for kills between requests as well as during them;
  // the killed runs' claims lapse after a second.
  const auto command = service.arguments(
      joined({"--pause", "2", "--lease", "1", "--library", library.string(), "-o", output.string()}, run));
  std::vector<std::string> asked;
  std::size_t kills = 0;
  // Each value is how many requests this run must have reached before it is killed. It is killed
  // earlier if it ends by itself.
  for (const std::size_t killAfter : {1u, 2u, 9u, 17u, 5u}) {
    SCOPED_TRACE("killed after request " + std::to_string(killAfter));
    Child child(QUORVANE_BATCH_PATH, command, folder);
    while (service.requestCount() < killAfter && !child.ended()) {
      std::this_thread::sleep_for(std::chrono::microseconds{200});
    }
    child.kill();
    const Finished killed = child.wait();
    // A killed child reports 128 plus the signal number.
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    ++kills;
    const std::vector<std::string> thisRun = service.asked();
    for (std::size_t i = 0; i < thisRun.size(); ++i) {
      const bool askedBefore = std::find(asked.begin(), asked.end(), thisRun[i]) != asked.end();
      // The only repeat allowed is this run's first request being the last request of the run
      // before, which was the one in flight at the kill.
      EXPECT_TRUE(!askedBefore || (i == 0 && thisRun[i] == asked.back())) << thisRun[i] << " was asked before";
    }
    asked.insert(asked.end(), thisRun.begin(), thisRun.end());
    service.clearRequests();
    // Checked only when the sqlite3 program exists. After every kill the library must still pass
    // SQLite's integrity check.
    const auto check = sqliteCli(library, "PRAGMA integrity_check;", folder);
    if (check) {
      EXPECT_EQ(*check, "ok\n");
    }
  }
  const Finished last = runBatch(command, folder);
  EXPECT_EQ(last.exitCode, 0) << last.err;
  const std::vector<std::string> lastRun = service.asked();
  for (std::size_t i = 0; i < lastRun.size(); ++i) {
    const bool askedBefore = std::find(asked.begin(), asked.end(), lastRun[i]) != asked.end();
    EXPECT_TRUE(!askedBefore || (i == 0 && lastRun[i] == asked.back())) << lastRun[i] << " was asked before";
  }
  asked.insert(asked.end(), lastRun.begin(), lastRun.end());

  EXPECT_EQ(readFile(output), readFile(reference));
  // At most one repeat per kill on top of the reference's count.
  EXPECT_LE(asked.size(), referenceAsked.size() + kills);
  // Every request of the reference was made at some point, and nothing else was asked.
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            std::set<std::string>(referenceAsked.begin(), referenceAsked.end()));
}

// A SQLite file made by SQLite itself with `sql`, as another program would.
void makeSqliteFile(const fs::path& path, const char* sql) {
  sqlite3* handle = nullptr;
  // An ASSERT failure returns from this helper only, leaving the file unmade for the caller.
  ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
  sqlite3_close(handle);
}

// Each row makes a file the program must not accept as a library. The file's bytes and the
// folder's listing must stay as they were, and no request may be made.
TEST(MineIntoLibrary, FilesThatAreNotLibrariesAreRefusedAndLeftAsTheyWere) {
  struct Row {
    const char* name;
    const char* sql;    // made by SQLite with this, or
    std::string bytes;  // these bytes
    std::string mentions;
  };
  const Row rows[] = {
      {"a text file", nullptr, "keyword\r\n手机\r\n", "not a SQLite database"},
      {"an empty-looking SQLite header cut short", nullptr, "SQLite format 3", "not a SQLite database"},
      {"a SQLite file of another program", "PRAGMA application_id = 7; CREATE TABLE t (x); INSERT INTO t VALUES (1)",
       "", "another program"},
      {"a library of a newer format", "PRAGMA application_id = 1364350513; PRAGMA user_version = 99; "
                                      "CREATE TABLE keyword (x)",
       "", "newer format"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder logs;
    TempFolder data;
    ScriptedService service;
    const fs::path library = data / "kw.db";
    // A row has either SQL for SQLite to run or raw bytes to write, never both.
    if (row.sql != nullptr) {
      makeSqliteFile(library, row.sql);
    } else {
      writeFile(library, row.bytes);
    }
    const std::string before = readFile(library);
    const std::vector<std::string> filesBefore = fileNames(data.path());
    const Finished run =
        runBatch(service.arguments({"--library", library.string(), "-o", (data / "out.csv").string(), "a"}), logs);
    EXPECT_EQ(run.exitCode, 1);
    // One line of error, naming the file and the reason the row expects.
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(library.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(row.mentions), std::string::npos) << run.err;
    EXPECT_EQ(readFile(library), before);
    EXPECT_EQ(fileNames(data.path()), filesBefore) << "no journal, log or CSV beside it";
    EXPECT_EQ(service.requestCount(), 0u);
  }
}

// Each row has one bad input. The run must stop with one line of error before it makes any file,
// even kw.db.
TEST(MineIntoLibrary, BadNegativeWordsAndForeignOutputsStopTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;  // "@" is replaced by the data folder
    std::string mentions;
  };
  const Row rows[] = {
      {"negative-words file missing", {"--exclude-file", "@/none.txt"}, "none.txt"},
      {"negative-words file of UTF-16", {"--exclude-file", "@/utf16.txt"}, "utf16.txt"},
      {"negative word that is not UTF-8", {"--exclude", "\xFF"}, "not UTF-8"},
      {"an output that is no CSV of ours", {"-o", "@/precious.txt"}, "precious.txt"},
      {"--max-age out of range", {"--max-age", "-1"}, "--max-age"},
      {"an output folder that does not exist", {"-o", "@/missing/out.csv"}, "missing/out.csv"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder logs;
    TempFolder data;
    ScriptedService service;
    // The length 6 is given explicitly: a plain char pointer would stop at the first NUL, losing
    // the UTF-16 bytes after the byte-order mark.
    writeFile(data / "utf16.txt", std::string("\xFF\xFEx\0y\0", 6));
    writeFile(data / "precious.txt", "keep me");
    const std::vector<std::string> filesBefore = fileNames(data.path());
    std::vector<std::string> arguments = {"--library", (data / "kw.db").string()};
    for (std::string argument : row.arguments) {
      // Only the first '@' of an argument is replaced by the data folder's path.
      if (const auto at = argument.find('@'); at != std::string::npos) argument.replace(at, 1, data.path().string());
      arguments.push_back(argument);
    }
    arguments.push_back("a");
    const Finished run = runBatch(service.arguments(arguments), logs);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(row.mentions), std::string::npos) << run.err;
    // An unchanged listing means no library, CSV or journal was created.
    EXPECT_EQ(fileNames(data.path()), filesBefore);
    EXPECT_EQ(readFile(data / "precious.txt"), "keep me");
    EXPECT_EQ(service.requestCount(), 0u);
  }
}

TEST(MineIntoLibrary, AFullDiskEndsTheRunWithOneLineAndKeepsWhatWasCommitted) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"-alpha-long-suffix", "-beta-long-suffix", "-gamma-long-suffix", "-delta-long-suffix"});
  const fs::path library = folder / "kw.db";
  // More than the limit holds, however the run files it. The full disk
  // keeps the run from letting go of its claims: they lapse after a second.
  const auto command =
      service.arguments({"--library", library.string(), "--lease", "1", "--volumes", "-d", "4", "seed"});
  // A file-size limit stands for the full disk: writes past it fail.
  const Finished full = runBatch(command, folder, ChildSettings{{}, 48 * 1024});
  // The run ends with one line that names the library, instead of crashing or hanging.
  EXPECT_EQ(full.exitCode, 1) << full.err;
  EXPECT_EQ(lineCount(full.err), 1u) << full.err;
  EXPECT_NE(full.err.find("cannot write " + library.string() + ": "), std::string::npos) << full.err;
  const std::size_t askedWhenFull = service.requestCount();
  EXPECT_GT(askedWhenFull, 0u);

  SQLITE_CLI_OR_SKIP(state, library, "PRAGMA integrity_check; SELECT count(*) > 0 FROM keyword;", folder);
  // What was fetched is filed, or in the log the run left for the next one.
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    logs += entry.path().filename().string().starts_with("kw.db-fetched-") ? 1 : 0;
  }
  // Either some keyword reached the library, or none did and exactly one fetched-answers log was
  // left beside it for the next run.
  EXPECT_TRUE(state == "ok\n1\n" || (state == "ok\n0\n" && logs == 1)) << state << logs << " logs";

  // With room again the same command finishes, without asking again for
  // what was committed.
  service.clearRequests();
  const Finished again = runBatch(command, folder);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // The whole tree: word lists for depths 0 to 3 (85) and volumes for all 341 keywords.
  const std::size_t all = (1u + 4 + 16 + 64) + (1 + 4 + 16 + 64 + 256);
  // Fewer than the whole tree, because what the full run committed is not asked again.
  EXPECT_LT(service.requestCount(), all);
  const auto counts = sqliteCli(library, "SELECT count(*) FROM keyword; PRAGMA integrity_check;", folder);
  // 1 + 4 + 16 + 64 + 256 = 341 keywords, each stored once.
  EXPECT_EQ(*counts, "341\nok\n");
}

// Two runs with overlapping seeds share one library at the same time, while this process reads it
// again and again.
TEST(MineIntoLibrary, TwoMinersAtOnceBothFinishAndNoKeywordIsLostOrDoubled) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙"});
  // Slow answers keep the two runs side by side for their whole length.
  service.setDelay(std::chrono::milliseconds{2});
  const std::vector<std::string> first = {"--volumes", "-d", "3", "x", "y"};
  const std::vector<std::string> second = {"--volumes", "-d", "3", "y", "z"};
  const fs::path referenceFirst = folder / "first-reference.csv";
  const fs::path referenceSecond = folder / "second-reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", referenceFirst.string()}, first)), folder).exitCode, 0);
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", referenceSecond.string()}, second)), folder).exitCode, 0);
  service.clearRequests();

  const fs::path library = folder / "kw.db";
  const fs::path outFirst = folder / "first.csv";
  const fs::path outSecond = folder / "second.csv";
  Child one(QUORVANE_BATCH_PATH,
            service.arguments(joined({"--library", library.string(), "-o", outFirst.string()}, first)), folder);
  Child two(QUORVANE_BATCH_PATH,
            service.arguments(joined({"--library", library.string(), "-o", outSecond.string()}, second)), folder);
  // A reader meanwhile is never refused.
  int reads = 0;
  while (!one.ended() || !two.ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
    std::error_code ignored;
    // Skips the read until the file exists and has bytes. The error_code overload keeps a missing
    // file from throwing.
    if (fs::file_size(library, ignored) == 0 || ignored) continue;  // not made yet
    const auto read = sqliteCli(library, "SELECT count(*) >= 0 FROM keyword;", folder);
    // No sqlite3 program: the loop stops reading and just waits for both runs.
    if (!read) break;
    // count(*) >= 0 is 1 whenever the read succeeds, so any answer but "1" means the reader was
    // refused.
    EXPECT_EQ(*read, "1\n");
    ++reads;
  }
  const Finished oneEnd = one.wait();
  const Finished twoEnd = two.wait();
  EXPECT_EQ(oneEnd.exitCode, 0) << oneEnd.err;
  EXPECT_EQ(twoEnd.exitCode, 0) << twoEnd.err;
  EXPECT_EQ(readFile(outFirst), readFile(referenceFirst));
  EXPECT_EQ(readFile(outSecond), readFile(referenceSecond));

  // x, y and z each lead to 1 + 3 + 9 + 27 keywords.
  SQLITE_CLI_OR_SKIP(counts, library,
                     "SELECT count(*), count(DISTINCT key), count(fetched_at) FROM keyword; "
                     "SELECT count(*) FROM volume; PRAGMA integrity_check;",
                     folder);
  // 120 keywords, each with one key and one volume row. 39 = 3 × (1 + 3 + 9) were fetched, those
  // of depths 0 to 2.
  EXPECT_EQ(counts, "120|120|39\n120\nok\n");
  EXPECT_GT(reads, 0);
  // The branch of y, which both walk, is asked once: each run claims what it
  // asks and takes the other's answers.
  const std::vector<std::string> asked = service.asked();
  // No request appears twice, so y's branch, walked by both runs, was asked by only one of them.
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), asked.size());
  // 39 word lists plus 120 volumes, the same total as a single run over x, y and z.
  EXPECT_EQ(asked.size(), 39u + 120);
}

TEST(MineIntoLibrary, HelpListsTheLibraryOptions) {
  TempFolder folder;
  const Finished help = runBatch({"--help"}, folder);
  EXPECT_EQ(help.exitCode, 0);
  // Each option must appear in the help with its placeholder, and with its default where it has
  // one.
  for (const char* option : {"--library FILE", "--max-age DAYS=30", "--exclude WORD", "--exclude-file FILE"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " in\n" << help.out;
  }
}

}  // namespace
}  // namespace quorvane::batch
