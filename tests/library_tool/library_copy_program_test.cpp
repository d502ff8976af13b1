// quorvane-library copy, upgrade and stats with libraries on a PostgreSQL
// server: the real program as a child process, real files in a temporary
// folder and a real server on 127.0.0.1 that the test starts. Every run's
// output is checked for the password of the address it was given.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "library/library_file.h"
#include "library/negative_words.h"
#include "library/postgres.h"
#include "library/sqlite.h"
#include "tests/batch/miner_support.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/support/postgres_server.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;
using batch::testing::Child;
using batch::testing::Finished;
using ::quorvane::testing::PostgresServer;
using ::quorvane::testing::readFile;
using ::quorvane::testing::sharedPostgresServer;
using ::quorvane::testing::TempFolder;

// Every role made here gets this password, and runLibrary fails any run whose output contains it.
constexpr const char* kPassword = "Pw-copy-93127";

// A new database owned by a role of its own; its address, with the password.
std::string newDatabase(const std::string& stem) {
  // A process-wide counter keeps names unique across tests that share one server; the role and its
  // database take the same name, and the database is owned by that role.
  static std::atomic<int> made{0};
  const std::string name = stem + "_" + std::to_string(made++);
  PostgresServer& server = sharedPostgresServer();
  server.createRole(name, kPassword);
  server.createDatabase(name, name);
  return server.uri(name, kPassword, name);
}

// Runs the built program in the temporary folder, waiting up to 120 seconds, and checks both
// stdout and stderr for the password before returning.
Finished runLibrary(const std::vector<std::string>& arguments, const TempFolder& folder) {
  Child child(QUORVANE_LIBRARY_PATH, arguments, folder);
  Finished finished = child.wait(std::chrono::seconds{120});
  EXPECT_EQ(finished.out.find(kPassword), std::string::npos) << finished.out;
  EXPECT_EQ(finished.err.find(kPassword), std::string::npos) << finished.err;
  return finished;
}

// The export's bytes (CSV), in recorded order.
std::string exported(const fs::path& library, const TempFolder& folder) {
  const fs::path csv = folder / "export.csv";
  // Both libraries export to the same export.csv, so each call reads the file right after its own
  // export.
  const Finished done = runLibrary({"export", library.string(), "-q", "-o", csv.string()}, folder);
  EXPECT_EQ(done.exitCode, 0) << done.err;
  return readFile(csv);
}

// The rows of a statement on the server, columns joined by ',', rows by '|'.
std::string rowsOf(const std::string& address, const std::string& sql) {
  // A new connection is made for each call; an empty result gives an empty string.
  postgres::Connection server(address, "read");
  const postgres::Result rows = server.query(sql);
  std::string text;
  for (int row = 0; row < rows.rows(); ++row) {
    if (row > 0) text += '|';
    for (int column = 0; column < rows.columns(); ++column) {
      if (column > 0) text += ',';
      text += rows.value(row, column);
    }
  }
  return text;
}

// The rows of a statement on a file, the same way.
std::string rowsOf(const fs::path& file, const std::string& sql) {
  Database database = openLibrary(file, OpenMode::ReadOnly, "read");
  Statement statement = database.prepare(sql);
  std::string text;
  for (bool first = true; statement.step(); first = false) {
    if (!first) text += '|';
    // Always reads four columns, which is why the file queries pad their select lists with '' up
    // to four.
    for (int column = 0; column < 4; ++column) {
      if (column > 0) text += ',';
      text += statement.columnText(column);
    }
  }
  return text;
}

// Keywords that would bend on the way: a byte that is not UTF-8, Chinese,
// a comma and quotes, a NUL; answers, figures, fetch times, negative words
// (that hide nothing, so the export shows every keyword) and a setting.
void buildAwkwardLibrary(const fs::path& file) {
  testing::LibraryBuilder builder(file);
  const std::int64_t root = builder.keyword("手机 壳", 1'765'000'000);
  const std::int64_t bad = builder.keyword("bad\xFF\xFE utf8", 1'765'000'100);
  const std::int64_t comma = builder.keyword("a,b \"quoted\"", 1'765'000'200);
  // The length 8 keeps the NUL inside the keyword rather than ending the string at it.
  const std::int64_t nul = builder.keyword(std::string("nul\0byte", 8), 1'765'000'300);
  // Three answer rows, one of them under a keyword that is itself an answer.
  builder.answer(root, 0, bad);
  builder.answer(root, 1, comma);
  builder.answer(bad, 0, nul);
  builder.volume(root, "2026-12-01", 5, 50);
  builder.volume(root, "2026-12-02", 6, 60);
  builder.volume(nul, "2026-12-02", 1, 2);
  // Only ids 1 and 2 get a fetch time, so the copied keywords must carry both set and missing
  // fetched_at values, which kKeywords shows as never.
  builder.database().execute("UPDATE keyword SET fetched_at = 1765100000, last_seen = 1765200000 WHERE id <= 2");
  (void)addNegativeWord(builder.database(), "zzz不在");
  (void)addNegativeWord(builder.database(), "qqq\xFF");
  // The setting's value ends in a byte that is not UTF-8, like the second negative word.
  setLibrarySetting(builder.database(), "window", "宽=800\xFF");
}

TEST(CopyProgram, FileToServerToFileExportsTheSameBytesAndStatsAgree) {
  TempFolder folder;
  const fs::path original = folder / "original.db";
  const fs::path back = folder / "back.db";
  buildAwkwardLibrary(original);
  const std::string address = newDatabase("copy_round");

  // The counts follow from buildAwkwardLibrary: four keywords, three answer rows, three volume
  // rows, two negative words and one setting.
  const Finished there = runLibrary({"copy", original.string(), address}, folder);
  ASSERT_EQ(there.exitCode, 0) << there.err;
  EXPECT_NE(there.err.find("copied 4 keywords, 3 answer rows, 3 days of figures, 2 negative words and 1 settings"),
            std::string::npos)
      << there.err;
  const Finished home = runLibrary({"copy", address, back.string()}, folder);
  ASSERT_EQ(home.exitCode, 0) << home.err;

  // A file sent to the server and back must export byte for byte the same as the original.
  EXPECT_EQ(exported(back, folder), exported(original, folder));
  const char* kWords = "SELECT id, word, key, '' FROM negative_word ORDER BY id";
  const char* kSettings = "SELECT name, value, '', '' FROM setting";
  const char* kKeywords = "SELECT key, shown, first_seen, coalesce(fetched_at, 'never') FROM keyword ORDER BY id";
  EXPECT_EQ(rowsOf(back, kWords), rowsOf(original, kWords));
  EXPECT_EQ(rowsOf(back, kSettings), rowsOf(original, kSettings));
  EXPECT_EQ(rowsOf(back, kKeywords), rowsOf(original, kKeywords));
  // A miner's next keyword on the server goes after the copied ones, and the
  // keys and references the copy made after the rows are all there again.
  EXPECT_EQ(rowsOf(address, "SELECT nextval(pg_get_serial_sequence('quorvane.keyword', 'id'))::text"), "5");
  EXPECT_EQ(rowsOf(address, "SELECT conname, pg_get_constraintdef(oid) FROM pg_constraint "
                            "WHERE conrelid IN ('quorvane.keyword'::regclass, 'quorvane.answer'::regclass, "
                            "'quorvane.volume'::regclass) ORDER BY conname"),
            "answer_child_fkey,FOREIGN KEY (child) REFERENCES quorvane.keyword(id)|"
            "answer_parent_fkey,FOREIGN KEY (parent) REFERENCES quorvane.keyword(id)|"
            "answer_pkey,PRIMARY KEY (parent, \"position\")|keyword_key_key,UNIQUE (key)|keyword_pkey,PRIMARY KEY (id)|"
            "volume_keyword_fkey,FOREIGN KEY (keyword) REFERENCES quorvane.keyword(id)|"
            "volume_pkey,PRIMARY KEY (keyword, day)");
  EXPECT_EQ(rowsOf(address, "SELECT pg_get_indexdef('quorvane.answer_by_child'::regclass)"),
            "CREATE INDEX answer_by_child ON quorvane.answer USING btree (child)");

  // The counts after the place, format and size lines are the same.
  const Finished onServer = runLibrary({"stats", address}, folder);
  const Finished onFile = runLibrary({"stats", original.string()}, folder);
  ASSERT_EQ(onServer.exitCode, 0) << onServer.err;
  ASSERT_EQ(onFile.exitCode, 0) << onFile.err;
  // Takes the text from the first occurrence of keywords up to the line end before size, so
  // whatever precedes it and the line holding size onward are left out of the comparison.
  const auto counts = [](const std::string& text) {
    const std::size_t begin = text.find("keywords");
    const std::size_t end = text.find("size");
    return text.substr(begin, text.rfind('\n', end) - begin);
  };
  EXPECT_EQ(counts(onServer.out), counts(onFile.out));
  // Neither stored negative word occurs in any keyword, so they hide none.
  EXPECT_NE(counts(onServer.out).find("negative words      2, hiding 0 keywords"), std::string::npos) << onServer.out;
  // The place shown is the address rebuilt with an empty password, with the database name serving
  // as both role and database, as newDatabase made them.
  const std::string place = sharedPostgresServer().uri(address.substr(address.rfind('/') + 1), "",
                                                       address.substr(address.rfind('/') + 1));
  EXPECT_NE(onServer.out.find("library             " + place + "\n"), std::string::npos) << onServer.out;
  EXPECT_NE(onServer.out.find("format              " + std::to_string(kLibraryFormat) + "\n"), std::string::npos);
  EXPECT_NE(onServer.out.find("size on the server"), std::string::npos);
}

// A role with only the rights a miner needs, in a library another role
// made, cannot remake the owner's keys: its rows go in checked row by row.
TEST(CopyProgram, ARoleThatDoesNotOwnTheLibraryFillsItAsWell) {
  TempFolder folder;
  const fs::path original = folder / "original.db";
  const fs::path empty = folder / "empty.db";
  const fs::path back = folder / "back.db";
  buildAwkwardLibrary(original);
  { testing::LibraryBuilder made(empty); }
  const std::string ownerAddress = newDatabase("copy_owner");
  // Copying the empty library as the owner creates the library on the server before the miner role
  // exists.
  ASSERT_EQ(runLibrary({"copy", empty.string(), ownerAddress}, folder).exitCode, 0);
  const std::string database = ownerAddress.substr(ownerAddress.rfind('/') + 1);
  PostgresServer& server = sharedPostgresServer();
  const std::string miner = database + "_miner";
  server.createRole(miner, kPassword);
  // Only usage and row rights on tables and sequences; nothing here makes the miner an owner.
  server.runSql("GRANT USAGE ON SCHEMA quorvane TO " + miner +
                    "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA quorvane TO " + miner +
                    "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA quorvane TO " + miner,
                database);
  const std::string minerAddress = server.uri(miner, kPassword, database);

  const Finished filled = runLibrary({"copy", original.string(), minerAddress}, folder);
  ASSERT_EQ(filled.exitCode, 0) << filled.err;
  ASSERT_EQ(runLibrary({"copy", minerAddress, back.string()}, folder).exitCode, 0);
  // The round trip through the miner's connection must export the same bytes as the original.
  EXPECT_EQ(exported(back, folder), exported(original, folder));
}

TEST(CopyProgram, ATargetThatHoldsKeywordsIsRefusedAndLeftAsItWas) {
  TempFolder folder;
  const fs::path source = folder / "source.db";
  buildAwkwardLibrary(source);
  const fs::path heldFile = folder / "held.db";
  {
    testing::LibraryBuilder builder(heldFile);
    builder.keyword("已有");
  }
  const std::string heldServer = newDatabase("copy_held");
  // The server target is made by copying the one-keyword file, so both targets hold the same
  // single keyword.
  ASSERT_EQ(runLibrary({"copy", heldFile.string(), heldServer}, folder).exitCode, 0);

  struct Case {
    const char* name;
    std::string target;
    std::function<std::string()> state;
  };
  // Each case captures the target's state: the whole file's bytes, or the server's keyword count
  // and keys in hex.
  const std::vector<Case> cases = {
      {"a file", heldFile.string(), [&] { return readFile(heldFile); }},
      {"a server", heldServer,
       [&] { return rowsOf(heldServer, "SELECT count(*)::text, string_agg(encode(key, 'hex'), ',') FROM quorvane.keyword"); }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string before = row.state();
    const Finished refused = runLibrary({"copy", source.string(), row.target}, folder);
    EXPECT_EQ(refused.exitCode, 1);
    // Each target holds exactly one keyword, hence the count in the message.
    EXPECT_NE(refused.err.find("already holds 1 keyword, so nothing was copied"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--merge"), std::string::npos);
    // A refused copy must change nothing, compared against the state captured before the run.
    EXPECT_EQ(row.state(), before);
  }
}

TEST(CopyProgram, AFailedCopyLeavesTheTargetAsItWas) {
  TempFolder folder;
  // A day that is not UTF-8 gets into a file but not into a server's text.
  const fs::path source = folder / "source.db";
  {
    testing::LibraryBuilder builder(source);
    builder.volume(builder.keyword("好"), "2026-12-0\xFF", 1, 2);
  }
  const std::string address = newDatabase("copy_failed");
  const Finished failed = runLibrary({"copy", source.string(), address}, folder);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("cannot copy into postgresql://"), std::string::npos) << failed.err;
  // The failed copy must leave no quorvane schema behind on the server.
  EXPECT_EQ(rowsOf(address, "SELECT to_regnamespace('quorvane') IS NULL"), std::string(1, '\1'));

  // What is not a library copies nowhere, and no file is made for it.
  const fs::path notLibrary = folder / "not.db";
  ::quorvane::testing::writeFile(notLibrary, "not a library");
  const Finished refused = runLibrary({"copy", notLibrary.string(), (folder / "new.db").string()}, folder);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_FALSE(fs::exists(folder / "new.db"));
}

// The target holds k1 (fetched at 100) and k2 (at 300), the source both with
// a fetch at 200, each with another answer, and k3, new; figures for a day
// the target has stay, a day it lacks goes in; negative words add by key.
TEST(CopyProgram, MergeKeepsTheNewerAnswerAndFiguresTheTargetHas) {
  TempFolder folder;
  const fs::path source = folder / "source.db";
  {
    testing::LibraryBuilder builder(source);
    const std::int64_t k1 = builder.keyword("k1", 1000);
    const std::int64_t k2 = builder.keyword("k2", 1000);
    const std::int64_t k3 = builder.keyword("k3", 1000);
    const std::int64_t z = builder.keyword("source-child", 1000);
    builder.answer(k1, 0, z);
    builder.answer(k2, 0, z);
    builder.answer(k3, 0, k1);
    builder.volume(k1, "2026-12-01", 5, 50);
    builder.volume(k1, "2026-12-02", 6, 60);
    builder.database().execute("UPDATE keyword SET fetched_at = 200, last_seen = 3000");
    (void)addNegativeWord(builder.database(), "旧词");
    (void)addNegativeWord(builder.database(), "新词");
  }
  const fs::path targetFile = folder / "target.db";
  {
    testing::LibraryBuilder builder(targetFile);
    const std::int64_t k2 = builder.keyword("k2", 2000);
    const std::int64_t k1 = builder.keyword("k1", 500);
    const std::int64_t y = builder.keyword("target-child", 2000);
    builder.answer(k1, 0, y);
    builder.answer(k2, 0, y);
    builder.volume(k1, "2026-12-01", 1, 10);
    builder.database().execute("UPDATE keyword SET fetched_at = 100 WHERE key = 'k1'");
    builder.database().execute("UPDATE keyword SET fetched_at = 300 WHERE key = 'k2'");
    (void)addNegativeWord(builder.database(), "旧词");
  }
  // The server target is filled from targetFile before the loop merges into that file, so both
  // targets start from the same rows.
  const std::string targetServer = newDatabase("copy_merge");
  ASSERT_EQ(runLibrary({"copy", targetFile.string(), targetServer}, folder).exitCode, 0);

  for (const std::string& target : {targetFile.string(), targetServer}) {
    SCOPED_TRACE(target);
    // Counts from the setup: k3 and source-child are new and k1 and k2 already there. Only k1's
    // answer is replaced, as the source fetched it at 200, after the target's 100, while the
    // target's fetch at 300 keeps k2's. Answer rows are k1's replacement and k3's; the 2026-12-02
    // figures and 新词 are the other new rows.
    const Finished merged = runLibrary({"copy", source.string(), target, "--merge"}, folder);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_NE(merged.err.find("2 new keywords, 2 already there (1 answers replaced by newer ones), 2 answer rows, "
                              "1 days of figures, 1 negative words"),
              std::string::npos)
        << merged.err;
    // Read back through a file, whichever the target.
    const fs::path result = folder / "result.db";
    // A result left by the previous target, with its WAL and shared-memory files, is removed
    // first: a copy into a library holding keywords is refused, and copy_file fails on an existing
    // file.
    fs::remove(result);
    fs::remove(folder / "result.db-wal");
    fs::remove(folder / "result.db-shm");
    if (target == targetServer) {
      ASSERT_EQ(runLibrary({"copy", targetServer, result.string()}, folder).exitCode, 0);
    } else {
      fs::copy_file(targetFile, result);
    }
    // Keywords keep the target's ids and order with the new ones after; first_seen takes the
    // earlier time (k1 500, k2 1000), last_seen the later (3000) and fetched_at the newer fetch
    // (k1 200, k2 300).
    EXPECT_EQ(rowsOf(result, "SELECT key, first_seen, last_seen, coalesce(fetched_at, '-') FROM keyword ORDER BY id"),
              "k2,1000,3000,300|k1,500,3000,200|target-child,2000,2000,-|k3,1000,3000,200|"
              "source-child,1000,3000,200");
    EXPECT_EQ(rowsOf(result, "SELECT p.key, a.position, c.key, '' FROM answer a JOIN keyword p ON p.id = a.parent "
                             "JOIN keyword c ON c.id = a.child ORDER BY p.key, a.position"),
              "k1,0,source-child,|k2,0,target-child,|k3,0,k1,");
    // The target's figures for 2026-12-01 (1, 10) stay over the source's (5, 50); only the missing
    // day comes from the source.
    EXPECT_EQ(rowsOf(result, "SELECT day, today, total, '' FROM volume ORDER BY day"), "2026-12-01,1,10,|2026-12-02,6,60,");
    EXPECT_EQ(rowsOf(result, "SELECT word, '', '', '' FROM negative_word ORDER BY id"), "旧词,,,|新词,,,");
  }
}

TEST(UpgradeProgram, BringsAServerLibraryToTheProgramsFormatOnce) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  {
    testing::LibraryBuilder builder(file);
    builder.keyword("升级");
  }
  const std::string older = newDatabase("upgrade_old");
  const std::string current = newDatabase("upgrade_new");
  // Both databases start as current libraries holding one keyword.
  for (const std::string& address : {older, current}) {
    ASSERT_EQ(runLibrary({"copy", file.string(), address}, folder).exitCode, 0);
  }
  // Format 1: the marker says so, and the later tables are not there yet.
  const std::string name = older.substr(older.rfind('/') + 1);
  sharedPostgresServer().runSql(
      "UPDATE quorvane.library SET format = 1; DROP TABLE quorvane.negative_word, quorvane.setting; "
      "DROP TABLE IF EXISTS quorvane.claim",
      name);
  // A format-1 server library is refused by stats, and the message names the upgrade command.
  const Finished refused = runLibrary({"stats", older}, folder);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("quorvane-library upgrade postgresql://"), std::string::npos) << refused.err;

  const std::string format = std::to_string(kLibraryFormat);
  struct Case {
    const char* name;
    std::string address;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"format 1", older, "from format 1 to format " + format},
      {"up to date", current, "is up to date (format " + format + ")"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Finished upgraded = runLibrary({"upgrade", row.address}, folder);
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err;
    EXPECT_NE(upgraded.err.find(row.says), std::string::npos) << upgraded.err;
    const Finished stats = runLibrary({"stats", row.address}, folder);
    EXPECT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("format              " + format + "\n"), std::string::npos) << stats.out;
  }
  // Upgrading a second time finds nothing to do.
  const Finished again = runLibrary({"upgrade", older}, folder);
  EXPECT_NE(again.err.find("is up to date"), std::string::npos) << again.err;

  // The upgrade command succeeds on a file and reports that files are brought up to date when
  // opened.
  const Finished onFile = runLibrary({"upgrade", file.string()}, folder);
  EXPECT_EQ(onFile.exitCode, 0);
  EXPECT_NE(onFile.err.find("brought up to date whenever it is opened"), std::string::npos) << onFile.err;
}

// Errors name the server as postgresql://user@host:port/db, never with the
// password (runLibrary checks every output for it).
TEST(CopyProgram, ErrorsNameTheServerWithoutItsPassword) {
  TempFolder folder;
  PostgresServer& server = sharedPostgresServer();
  const std::string empty = newDatabase("no_library");
  // Same role and password as the empty database, but a database name the server does not have.
  const std::string missing = server.uri(empty.substr(empty.rfind('/') + 1), kPassword, "no_such_database");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"stats of a database without a library", {"stats", empty}, "holds no keyword library"},
      {"upgrade of a database without a library", {"upgrade", empty}, "holds no keyword library"},
      {"copy from a database that is not there", {"copy", missing, (folder / "out.db").string()}, "cannot copy"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Finished failed = runLibrary(row.arguments, folder);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find(row.says), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("postgresql://"), std::string::npos) << failed.err;
  }
  // The failed copy must not leave an output file behind.
  EXPECT_FALSE(fs::exists(folder / "out.db"));
}

}  // namespace
}  // namespace quorvane::library
