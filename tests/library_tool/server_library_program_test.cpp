// quorvane-library's export, negative and history on a library on a
// PostgreSQL server: the real program as a child process, a real server on
// 127.0.0.1 that the test starts, and beside it a library file holding the
// same rows (the same ids too), so that each command's output from the
// server can be held against its output from the file byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/library_file.h"
#include "library/postgres.h"
#include "library/server_library.h"
#include "library/sqlite.h"
#include "tests/batch/miner_support.h"
#include "tests/support/postgres_server.h"
#include "text/keyword_key.h"

namespace quorvane::batch {
namespace {

using namespace testing;
using ::quorvane::testing::PostgresServer;
using ::quorvane::testing::sharedPostgresServer;
namespace lib = ::quorvane::library;

// Percent-encoded in the address; the test looks for it as written.
constexpr const char* kPassword = "Pw-9x7Q-secret";

// TZ=UTC fixes the child's time zone, so runs on the file and on the server are compared under one
// zone whatever the machine's.
Finished runLibrary(const std::vector<std::string>& arguments, const TempFolder& folder) {
  return Child(QUORVANE_LIBRARY_PATH, arguments, folder, {{"TZ=UTC"}}).wait(std::chrono::seconds{120});
}

// One keyword row as written to both libraries: the id is stored as given so both stores share
// ids, shown is the text as typed and its key is derived from it at insert, and firstSeen fills
// both first_seen and last_seen.
struct StoredKeyword {
  std::int64_t id;
  std::string shown;
  std::int64_t firstSeen;
};
// An edge of the answer graph: child was answered for parent at index position.
struct StoredAnswer {
  std::int64_t parent, position, child;
};
// A day's two figures for a keyword id; day is ISO date text, stored as text on the server too.
struct StoredVolume {
  std::int64_t keyword;
  std::string day;
  std::int64_t today, total;
};

// A fixed Unix time in seconds; first sights are offsets from it, so orders by first seen and
// their ties are known in advance.
constexpr std::int64_t kT0 = 1'765'500'000;

// 手机 ─┬─ 手机壳 ─┬─ ＡＢＣ手机 (the parent seen first is 手机壳)
//       └─ 手机招聘 ┘
// 电脑 ⇄ 电脑包 (a cycle); s0\xff (not UTF-8) under two parents seen at the
// same moment (the lower id wins); ties of figures and of first sight that
// only the id breaks; keys whose byte order is not a dictionary's.
const std::vector<StoredKeyword> kKeywords = {
    {1, "手机", kT0},           {2, "手机壳", kT0 + 5},      {3, "手机招聘", kT0 + 10},
    {4, "ＡＢＣ手机", kT0 + 20}, {5, "电脑", kT0 + 1},        {6, "电脑包", kT0 + 30},
    {7, "s0\xff", kT0 + 5},      {8, "Zebra b", kT0},         {9, "a-b", kT0 + 40},
    {10, "ab", kT0 + 40},        {11, "手机 pro max 旗舰", kT0 + 50}, {12, "=1+1", kT0 + 3},
};
// Keywords 9, 10 and 12 are in no edge, so --under never reaches them; 11 sits under 1 at its last
// position, and 7 is under both 1 and 8, which share a first sight.
const std::vector<StoredAnswer> kAnswers = {
    {1, 0, 2}, {1, 1, 3}, {3, 0, 4}, {2, 0, 4}, {5, 0, 6}, {6, 0, 5}, {8, 0, 7}, {1, 2, 7}, {1, 3, 11},
};
// Keywords 4, 6, 8, 10 and 11 have no figures, 9 has zeros only, and 1 has two days, which history
// must list earliest first; the rows are not in day order.
const std::vector<StoredVolume> kVolumes = {
    {1, "2026-12-10", 10, 100}, {1, "2026-12-11", 20, 200}, {2, "2026-12-11", 5, 50},
    {3, "2026-12-11", 30, 3000}, {5, "2026-12-10", 1000, 9000}, {7, "2026-12-09", 20, 200},
    {9, "2026-12-11", 0, 0},     {12, "2026-12-11", 7, 70},
};

// The rows above in a new file and in a new database of its own, owned by a
// role of its own; that role's address, password included.
struct TwoLibraries {
  // The SQLite library file, named after the test's name.
  fs::path file;
  // The connection address with the role's password in it, as handed to the program.
  std::string server;
};

// Writes the same rows into a new library file and, through the library code, into a new server
// database owned by a new role named name. Each test passes its own name, so roles and databases
// never collide on the shared server.
TwoLibraries makeLibraries(const TempFolder& folder, const std::string& name) {
  TwoLibraries made{folder / (name + ".db"), {}};
  {
    // CreateIfMissing creates the library in a file that does not exist yet; the enclosing block
    // ends the handle before the server is touched.
    lib::Database file = lib::openLibrary(made.file, lib::OpenMode::CreateIfMissing, "write");
    // All inserts share one transaction, committed once after the three loops.
    file.execute("BEGIN");
    for (const StoredKeyword& k : kKeywords) {
      // The key column is normaliseKeyword of the shown text, derived the same way for the server
      // rows, so a lookup by another form of a keyword finds the same row in both stores.
      file.prepare("INSERT INTO keyword (id, key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?4, ?4)")
          .bind(1, k.id).bind(2, text::normaliseKeyword(k.shown)).bind(3, k.shown).bind(4, k.firstSeen).run();
    }
    for (const StoredAnswer& a : kAnswers) {
      file.prepare("INSERT INTO answer (parent, position, child) VALUES (?1, ?2, ?3)")
          .bind(1, a.parent).bind(2, a.position).bind(3, a.child).run();
    }
    for (const StoredVolume& v : kVolumes) {
      file.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)")
          .bind(1, v.keyword).bind(2, v.day).bind(3, v.today).bind(4, v.total).run();
    }
    file.execute("COMMIT");
  }

  // One server serves every test in the process; each call here adds a role and a database to it.
  PostgresServer& server = sharedPostgresServer();
  server.createRole(name, kPassword);
  server.createDatabase(name, name);
  // This address carries the password, which is why the tests look for kPassword in the program's
  // messages.
  made.server = server.uri(name, kPassword, name);
  // Opening with CreateIfMissing readies the new database so the inserts below can name quorvane's
  // tables.
  lib::ServerLibrary library = lib::openServerLibrary(made.server, lib::OpenMode::CreateIfMissing, "write");
  lib::postgres::Connection& c = library.connection;
  lib::postgres::Transaction transaction(c);
  // Key and shown go as bytes rather than text, since shown may be bytes that are not UTF-8, such
  // as s0\xff.
  for (const StoredKeyword& k : kKeywords) {
    (void)c.query("INSERT INTO quorvane.keyword (id, key, shown, first_seen, last_seen) VALUES ($1, $2, $3, $4, $4)",
                  lib::postgres::Parameters().integer(k.id).bytes(text::normaliseKeyword(k.shown)).bytes(k.shown)
                      .integer(k.firstSeen));
  }
  for (const StoredAnswer& a : kAnswers) {
    (void)c.query("INSERT INTO quorvane.answer (parent, position, child) VALUES ($1, $2, $3)",
                  lib::postgres::Parameters().integer(a.parent).integer(a.position).integer(a.child));
  }
  for (const StoredVolume& v : kVolumes) {
    (void)c.query("INSERT INTO quorvane.volume (keyword, day, today, total) VALUES ($1, $2, $3, $4)",
                  lib::postgres::Parameters().integer(v.keyword).text(v.day).integer(v.today).integer(v.total));
  }
  transaction.commit();
  return made;
}

// The server's address as messages may show it, and what a test compares
// instead of either library's name.
std::string shownAddress(const std::string& name) {
  // The address without its password, with name as both role and database. Messages about the
  // server are compared against this form.
  return "postgresql://" + name + "@127.0.0.1:" + std::to_string(sharedPostgresServer().port()) + "/" + name;
}

// Replaces every occurrence of what with with. The search resumes just past the inserted text, so
// a with that itself contains what is not rewritten again.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Each test gets a fresh folder; the fixture skips rather than fails where no PostgreSQL server is
// available.
class ServerLibraryProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // sharedPostgresServer throws when no server can be had; catching it turns that into a skip
    // for every test of the fixture.
    try {
      (void)sharedPostgresServer();
    } catch (const std::exception& error) {
      GTEST_SKIP() << "no PostgreSQL server: " << error.what();
    }
  }

  TempFolder folder;
};

// Runs each export filter on both libraries and demands byte-identical standard output. It then
// compares an exported workbook part by part, and checks the message for a missing --under
// keyword.
TEST_F(ServerLibraryProgram, ExportsTheBytesAFileOfTheSameKeywordsGives) {
  const TwoLibraries libraries = makeLibraries(folder, "export_same");
  const struct {
    const char* name;
    std::vector<std::string> options;
  } rows[] = {
      {"as recorded", {}},
      {"by keyword, byte order", {"--sort", "keyword"}},
      {"by total, ties by id", {"--sort", "total"}},
      {"by today", {"--sort", "today"}},
      {"by first seen", {"--sort", "first-seen"}},
      {"least total", {"--min-total", "200"}},
      {"least today, by total", {"--min-today", "20", "--sort", "total"}},
      {"zero figures pass a zero limit", {"--min-total", "0", "--sort", "keyword"}},
      {"under a keyword", {"--under", "手机", "--sort", "first-seen"}},
      {"under a cycle", {"--under", "电脑"}},
      {"contains, normalised, and a length", {"--contains", "ＡＢＣ", "--max-length", "5"}},
      {"excluded words", {"--exclude", "手机", "--exclude", "A B"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> fromFile = {"export", libraries.file.string(), "-q"};
    std::vector<std::string> fromServer = {"export", libraries.server, "-q"};
    fromFile.insert(fromFile.end(), row.options.begin(), row.options.end());
    fromServer.insert(fromServer.end(), row.options.begin(), row.options.end());
    const Finished file = runLibrary(fromFile, folder);
    const Finished server = runLibrary(fromServer, folder);
    ASSERT_EQ(file.exitCode, 0) << file.err;
    ASSERT_EQ(server.exitCode, 0) << server.err;
    // More than one line is required, so two near-empty outputs cannot pass just by agreeing.
    EXPECT_GT(lineCount(file.out), 1u);
    EXPECT_EQ(server.out, file.out);
    // The address given held the password; no message may repeat it.
    EXPECT_EQ(server.err.find(kPassword), std::string::npos);
  }

  // A workbook: its parts as the file's (the workbook's own creation time aside).
  const fs::path fileBook = folder / "file.xlsx";
  const fs::path serverBook = folder / "server.xlsx";
  ASSERT_EQ(runLibrary({"export", libraries.file.string(), "-o", fileBook.string()}, folder).exitCode, 0);
  const Finished server = runLibrary({"export", libraries.server, "-o", serverBook.string()}, folder);
  ASSERT_EQ(server.exitCode, 0) << server.err;
  // The script's assert gives a nonzero exit when the part lists differ; otherwise it prints each
  // part whose bytes differ, which the check below looks for.
  writeFile(folder / "compare.py",
            "import sys, zipfile\n"
            "a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
            "assert a.namelist() == b.namelist(), 'parts differ'\n"
            "for n in a.namelist():\n"
            "    if n != 'docProps/core.xml' and a.read(n) != b.read(n): print('differs:', n)\n"
            "print('compared', len(a.namelist()))\n");
  const Finished compared =
      Child("/usr/bin/env", {"python3", (folder / "compare.py").string(), fileBook.string(), serverBook.string()},
            folder)
          .wait();
  ASSERT_EQ(compared.exitCode, 0) << compared.err;
  EXPECT_EQ(compared.out.find("differs"), std::string::npos) << compared.out;

  // --under a keyword the library does not hold.
  const Finished missing = runLibrary({"export", libraries.server, "--under", "nothing here"}, folder);
  EXPECT_EQ(missing.exitCode, 1);
  // The server is named by shownAddress's form, without password.
  EXPECT_NE(missing.err.find("no such keyword in " + shownAddress("export_same")), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find(kPassword), std::string::npos);
}

// Runs one sequence of negative-word commands on each store in turn and compares every step. Steps
// build on each other, so their order in the table matters.
TEST_F(ServerLibraryProgram, NegativeWordsFollowTheFileRulesAndHideKeywordsFromTheExport) {
  const TwoLibraries libraries = makeLibraries(folder, "negative_same");
  // A comment line, 电脑 twice, 手机壳, full-width Ｓ0 and a blank line; the final listing shows 电脑 once
  // and neither the comment nor the blank.
  writeFile(folder / "words.txt", "# comment\n电脑\n手机壳\nＳ0\n\n电脑\n");
  // Each step on both libraries: the same exit code, output and messages.
  const struct {
    const char* name;
    std::vector<std::string> arguments;  // LIB stands for the library
    int exitCode;
  } steps[] = {
      {"nothing stored", {"negative", "list", "LIB"}, 0},
      {"removing from none", {"negative", "remove", "LIB", "手机"}, 1},
      {"add two", {"negative", "add", "LIB", "手机", "ＡＢＣ"}, 0},
      {"the same key again", {"negative", "add", "LIB", "  abc "}, 0},
      {"a blank word is refused", {"negative", "add", "LIB", "  "}, 1},
      {"listed as typed, in the order added", {"negative", "list", "LIB"}, 0},
      {"the export hides their keywords", {"export", "LIB", "-q"}, 0},
      {"import: one known, one twice in the list", {"negative", "import", "LIB", (folder / "words.txt").string()}, 0},
      {"listed after the import", {"negative", "list", "LIB"}, 0},
      {"hidden by the imported words too", {"export", "LIB", "-q", "--sort", "keyword"}, 0},
      {"remove by another form of the key", {"negative", "remove", "LIB", " 手机 ", "ghost"}, 1},
      {"the export shows what came back", {"export", "LIB", "-q"}, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Both runs of a step are kept so the file's and the server's results can be compared once
    // both are done.
    Finished outputs[2];
    for (int store = 0; store < 2; ++store) {
      // Index 0 is the file and 1 the server; each step runs on both before the next, so both
      // stores pass through the same states.
      const std::string library = store == 0 ? libraries.file.string() : libraries.server;
      std::vector<std::string> arguments = step.arguments;
      for (std::string& argument : arguments) {
        if (argument == "LIB") argument = library;
      }
      outputs[store] = runLibrary(arguments, folder);
      EXPECT_EQ(outputs[store].exitCode, step.exitCode) << outputs[store].err;
      // Each store's name becomes LIB in its messages: the file by its path, the server by its
      // address without password. Any difference left is then a real one.
      outputs[store].err = replaced(outputs[store].err, store == 0 ? library : shownAddress("negative_same"), "LIB");
    }
    EXPECT_EQ(outputs[1].out, outputs[0].out);
    EXPECT_EQ(outputs[1].err, outputs[0].err);
    EXPECT_EQ(outputs[1].err.find(kPassword), std::string::npos);
  }
  // What the table compared holds what the rules say.
  const Finished listed = runLibrary({"negative", "list", libraries.server}, folder);
  // ＡＢＣ stays as first typed though "  abc " shares its key, 电脑 appears once, and 手机 is gone after
  // removal by a padded form, even though that step exits 1 because of ghost.
  EXPECT_EQ(listed.out, "ＡＢＣ\n电脑\n手机壳\nＳ0\n");
  const Finished exported = runLibrary({"export", libraries.server, "-q"}, folder);
  // 手机招聘 shows again now that 手机 is removed, while ＡＢＣ手机, 电脑, 电脑包 and s0\xff stay hidden.
  EXPECT_NE(exported.out.find("手机招聘"), std::string::npos);
  EXPECT_EQ(exported.out.find("ＡＢＣ手机"), std::string::npos);
  EXPECT_EQ(exported.out.find("电脑"), std::string::npos);
  EXPECT_EQ(exported.out.find("s0"), std::string::npos);
}

// Runs history for each keyword on both stores: the same exit code and output, and the same
// messages once each store's name is replaced by LIB.
TEST_F(ServerLibraryProgram, HistoryShowsTheDaysAsForAFile) {
  const TwoLibraries libraries = makeLibraries(folder, "history_same");
  // abc手机 must find ＡＢＣ手机, a keyword with no figures, by its key; 没有 is in neither library.
  const struct {
    const char* name;
    std::string keyword;
    int exitCode;
  } rows[] = {
      {"two days, earliest first", "手机", 0},
      {"one day", "手机壳", 0},
      {"another form of the key, no figures", "abc手机", 0},
      {"not in the library", "没有", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Finished file = runLibrary({"history", libraries.file.string(), row.keyword}, folder);
    const Finished server = runLibrary({"history", libraries.server, row.keyword}, folder);
    EXPECT_EQ(file.exitCode, row.exitCode) << file.err;
    EXPECT_EQ(server.exitCode, row.exitCode) << server.err;
    EXPECT_EQ(server.out, file.out);
    EXPECT_EQ(replaced(server.err, shownAddress("history_same"), "LIB"),
              replaced(file.err, libraries.file.string(), "LIB"));
    EXPECT_EQ(server.err.find(kPassword), std::string::npos);
  }
  // Keyword 1 has figures on two days; the earlier must be printed first.
  const Finished history = runLibrary({"history", libraries.server, "手机"}, folder);
  EXPECT_NE(history.out.find("2026-12-10"), std::string::npos);
  EXPECT_LT(history.out.find("2026-12-10"), history.out.find("2026-12-11"));
}

// A role granted only CONNECT, USAGE and SELECT runs the reading commands with the file's results.
// Each changing command fails with a message naming the reader's address without password.
TEST_F(ServerLibraryProgram, ARoleThatMayOnlyReadExportsListsAndSeesHistoryButChangesNothing) {
  PostgresServer& server = sharedPostgresServer();
  const TwoLibraries libraries = makeLibraries(folder, "read_only_lib");
  // The negative word goes into both stores with the owner's rights before the reader exists, so
  // the reader's export must hide 电脑包 as the file's does.
  ASSERT_EQ(runLibrary({"negative", "add", libraries.server, "电脑包"}, folder).exitCode, 0);
  ASSERT_EQ(runLibrary({"negative", "add", libraries.file.string(), "电脑包"}, folder).exitCode, 0);
  server.createRole("only_reads", kPassword);
  server.runSql("GRANT CONNECT ON DATABASE read_only_lib TO only_reads");
  server.runSql("GRANT USAGE ON SCHEMA quorvane TO only_reads; "
                "GRANT SELECT ON ALL TABLES IN SCHEMA quorvane TO only_reads",
                "read_only_lib");
  // The reader's address, password included; it can open the library but holds no write rights.
  const std::string reader = server.uri("only_reads", kPassword, "read_only_lib");

  const Finished exported = runLibrary({"export", reader, "-q", "--sort", "total"}, folder);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Output must equal the file's export under the same sort, with the same negative word stored.
  EXPECT_EQ(exported.out, runLibrary({"export", libraries.file.string(), "-q", "--sort", "total"}, folder).out);
  const Finished listed = runLibrary({"negative", "list", reader}, folder);
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "电脑包\n");
  EXPECT_EQ(runLibrary({"history", reader, "电脑"}, folder).exitCode, 0);

  // Three writes that must each be refused. The import's list is written before every run, so it
  // exists and the refusal comes from the rights, not from a missing file.
  for (const std::vector<std::string>& change :
       {std::vector<std::string>{"negative", "add", reader, "手机"}, {"negative", "remove", reader, "电脑包"},
        {"negative", "import", reader, (folder / "none.txt").string()}}) {
    writeFile(folder / "none.txt", "手机\n");
    const Finished refused = runLibrary(change, folder);
    EXPECT_EQ(refused.exitCode, 1);
    // The message names the reader by an address without password and says it may only read.
    EXPECT_NE(refused.err.find("cannot write postgresql://only_reads@127.0.0.1:"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("may only read"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(kPassword), std::string::npos);
  }
  // The stored list is unchanged after the three refused changes.
  EXPECT_EQ(runLibrary({"negative", "list", reader}, folder).out, "电脑包\n");
}

// Three addresses that open no library: a missing database, an empty one, and a wrong password.
// Each reading command must fail, naming the role and host and showing neither password.
TEST_F(ServerLibraryProgram, AServerThatCannotBeReadIsNamedWithoutItsPassword) {
  PostgresServer& server = sharedPostgresServer();
  server.createRole("no_library", kPassword);
  server.createDatabase("no_library", "no_library");
  const struct {
    const char* name;
    std::string address;
  } rows[] = {
      {"no such database", server.uri("no_library", kPassword, "missing_db")},
      {"a database without a library", server.uri("no_library", kPassword, "no_library")},
      {"a wrong password", server.uri("no_library", "wrong-pw-123", "no_library")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", row.address}, {"negative", "list", row.address},
          {"history", row.address, "手机"}}) {
      const Finished failed = runLibrary(command, folder);
      EXPECT_EQ(failed.exitCode, 1);
      EXPECT_NE(failed.err.find("postgresql://no_library@127.0.0.1:"), std::string::npos) << failed.err;
      EXPECT_EQ(failed.err.find(kPassword), std::string::npos) << failed.err;
      EXPECT_EQ(failed.err.find("wrong-pw-123"), std::string::npos) << failed.err;
      // Nothing reaches standard output when opening fails.
      EXPECT_TRUE(failed.out.empty());
    }
  }
}

}  // namespace
}  // namespace quorvane::batch
