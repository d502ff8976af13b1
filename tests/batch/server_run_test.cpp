// quorvane-batch mining into a keyword library on a PostgreSQL server: the
// real program as a child process against the scripted keyword service, and a
// real server on 127.0.0.1 that the test reads back through its own
// connection.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/postgres.h"
#include "tests/batch/miner_support.h"
#include "tests/support/postgres_server.h"

namespace quorvane::batch {
namespace {

using namespace testing;
using ::quorvane::library::postgres::Connection;
using ::quorvane::testing::PostgresServer;
using ::quorvane::testing::sharedPostgresServer;

// Both variables set the clock the child sees, so the file run and the server runs get the same
// time and their outputs can be compared.
constexpr const char* kNow = "QUORVANE_NOW=1767225600";  // 2026-01-01 00:00 UTC
constexpr const char* kToday = "QUORVANE_TODAY=2026-01-01";
// Every test role gets this password. The tests then check that the program's error output never
// contains it.
constexpr const char* kPassword = "Secret-pw-4711";

// Takes the first list by value and appends the second, so leading options like {"--library",
// address} go before the shared run options.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A database of its own for each test, owned by a role of its own, and that
// role's address.
std::string newLibraryDatabase(const std::string& name) {
  PostgresServer& server = sharedPostgresServer();
  server.createRole(name, kPassword);
  server.createDatabase(name, name);
  // The returned address includes the role's password, which is why every test searches the error
  // output for that password.
  return server.uri(name, kPassword, name);
}

// The first column of each row of a statement's answer, joined by '|'.
std::string firstColumns(const std::string& address, const std::string& sql) {
  Connection connection(address, "read");
  const auto rows = connection.query(sql);
  std::string text;
  // Values are joined with '|' and no trailing separator. An answer with no rows gives an empty
  // string, and one with rows "5" and "3" gives "5|3".
  for (int row = 0; row < rows.rows(); ++row) {
    if (row > 0) text += '|';
    text += rows.value(row, 0);
  }
  return text;
}

// The same command runs into a file library for reference, then into the server library, then into
// the server library again. The server runs must match the file run's CSV and its request count,
// and the repeat must make no requests.
TEST(MineIntoServerLibrary, WritesWhatAFileLibraryGetsAndTheSameCommandAgainAsksNothing) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  service.setWords("s0", {"s0甲", "Ｓ0甲", "s0\xff", ""});  // a width variant and a byte that is not UTF-8
  const ChildSettings clock{{kNow, kToday}};
  const std::string address = newLibraryDatabase("miner_same");
  const std::vector<std::string> run = {"--volumes", "-d", "2", "s0", "s1"};
  const fs::path fileLibrary = folder / "kw.db";
  const fs::path fileCsv = folder / "file.csv";
  const fs::path serverCsv = folder / "server.csv";

  const Finished intoFile =
      runBatch(service.arguments(joined({"--library", fileLibrary.string(), "-o", fileCsv.string()}, run)),
               folder, clock);
  ASSERT_EQ(intoFile.exitCode, 0) << intoFile.err;
  // The number of requests the file run made is the standard here: the first server run must make
  // exactly as many.
  const std::size_t fileRequests = service.requestCount();
  service.clearRequests();

  const auto command = service.arguments(joined({"--library", address, "-o", serverCsv.string()}, run));
  const Finished first = runBatch(command, folder, clock);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(readFile(serverCsv), readFile(fileCsv));
  EXPECT_EQ(service.requestCount(), fileRequests);

  service.clearRequests();
  const Finished again = runBatch(command, folder, clock);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // Everything is already in the library, so the repeat asks the service nothing but still writes
  // the same CSV.
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(readFile(serverCsv), readFile(fileCsv));

  // What the file holds, the server holds.
  const auto counts = [](const std::string& schema) {
    // The server form puts the quorvane schema before each table and casts each count to text. The
    // file form is plain SQL for the sqlite3 program. Both produce four rows: all keywords,
    // keywords with a fetched_at, answers, and volumes.
    const std::string cast = schema.empty() ? "" : "::text";
    return "SELECT count(*)" + cast + " FROM " + schema + "keyword UNION ALL SELECT count(fetched_at)" + cast +
           " FROM " + schema + "keyword UNION ALL SELECT count(*)" + cast + " FROM " + schema +
           "answer UNION ALL SELECT count(*)" + cast + " FROM " + schema + "volume";
  };
  const auto inFile = sqliteCli(fileLibrary, counts("") + ";", folder);
  if (!inFile) GTEST_SKIP() << "the sqlite3 program is not installed";
  std::string fileCounts = *inFile;
  // sqlite3 prints one count per line, each ending with a newline, so "5\n3\n" becomes "5|3|".
  // That trailing '|' is why the server side gets one appended.
  std::replace(fileCounts.begin(), fileCounts.end(), '\n', '|');
  EXPECT_EQ(firstColumns(address, counts("quorvane.")) + '|', fileCounts);
  // The byte that is not UTF-8 is kept as it came, in the key and the shown form.
  EXPECT_EQ(firstColumns(address, "SELECT encode(shown, 'hex') FROM quorvane.keyword WHERE key = '\\x7330ff'::bytea"),
            "7330ff");
  // The server address holds the password, yet the run's error output must not contain it.
  EXPECT_EQ(first.err.find(kPassword), std::string::npos);
}

// Each request at most once in all, but for up to `twice` of them.
void expectAskedOnce(const std::vector<std::string>& asked, std::size_t twice = 0) {
  std::map<std::string, int> times;
  for (const std::string& request : asked) ++times[request];
  std::size_t repeated = 0;
  for (const auto& [request, count] : times) repeated += static_cast<std::size_t>(count - 1);
  EXPECT_LE(repeated, twice) << "requests asked more than once";
}

// A single run without a library gives the reference CSV and the request count one miner makes
// alone. Three miners sharing one server library must together make that same count, each request
// once, and each must still write the whole reference CSV.
TEST(MineIntoServerLibrary, ThreeMinersAtOnceAskEachKeywordOnceAndEachWritesTheCsvItWritesAlone) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙"});
  // The 15 ms delay on each answer keeps the three miners' requests overlapping in time.
  service.setDelay(std::chrono::milliseconds{15});
  const std::vector<std::string> run = {"--volumes", "-d", "3", "-j", "2", "s0", "s1"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, run)), folder).exitCode, 0);
  const std::size_t alone = service.requestCount();
  service.clearRequests();

  const std::string address = newLibraryDatabase("three_miners");
  std::vector<std::unique_ptr<Child>> miners;
  for (int miner = 0; miner < 3; ++miner) {
    const fs::path csv = folder / ("miner" + std::to_string(miner) + ".csv");
    // All three start before the test waits on any of them, so they run at the same time against
    // the same database.
    miners.push_back(std::make_unique<Child>(
        QUORVANE_BATCH_PATH, service.arguments(joined({"--library", address, "-o", csv.string()}, run)), folder));
  }
  for (int miner = 0; miner < 3; ++miner) {
    SCOPED_TRACE("miner " + std::to_string(miner));
    const Finished done = miners[static_cast<std::size_t>(miner)]->wait(std::chrono::seconds{60});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(readFile(folder / ("miner" + std::to_string(miner) + ".csv")), readFile(reference));
  }
  // Together the three miners made exactly as many requests as one miner alone, and with the
  // default twice of 0, no request was asked more than once.
  EXPECT_EQ(service.requestCount(), alone);
  expectAskedOnce(service.asked());
}

TEST(MineIntoServerLibrary, AKilledMinersClaimsGoToAnotherWhenTheirLeaseLapses) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  // The 200 ms delay keeps several of the four parallel requests in flight when the miner is
  // killed.
  service.setDelay(std::chrono::milliseconds{200});
  const std::vector<std::string> run = {"-d", "3", "-j", "4", "--lease", "2", "s0", "s1"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, run)), folder).exitCode, 0);
  const std::vector<std::string> referenceAsked = service.asked();
  service.clearRequests();

  const std::string address = newLibraryDatabase("killed_miner");
  const fs::path csv = folder / "out.csv";
  const auto command = service.arguments(joined({"--library", address, "-o", csv.string()}, run));
  Child killed(QUORVANE_BATCH_PATH, command, folder);
  while (service.requestCount() < 5 && !killed.ended()) std::this_thread::sleep_for(std::chrono::milliseconds{2});
  killed.kill();
  // The test expects the killed miner's exit code to be 128 plus the number of SIGKILL.
  ASSERT_EQ(killed.wait().exitCode, 128 + SIGKILL);

  const auto start = std::chrono::steady_clock::now();
  const Finished after = runBatch(command, folder);
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(readFile(csv), readFile(reference));
  // What the killed miner had claimed waited for its lease.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{1500});
  // Only the requests it had in flight were asked twice.
  const std::vector<std::string> asked = service.asked();
  // Up to four requests may repeat, one for each of the -j 4 requests the killed miner could have
  // had in flight.
  expectAskedOnce(asked, 4);
  // Apart from those repeats, the two runs together asked for exactly the distinct requests the
  // reference run asked for.
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            std::set<std::string>(referenceAsked.begin(), referenceAsked.end()));
}

TEST(MineIntoServerLibrary, AServerRestartedUnderARunIsConnectedToAgainAndOneAwayTooLongEndsTheRun) {
  PostgresServer& server = sharedPostgresServer();
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  service.setDelay(std::chrono::milliseconds{40});
  // --give-up 3 sets how long the run keeps trying to reach the server before it ends. The rows
  // below stay just under that limit and well over it.
  const std::vector<std::string> run = {"-d", "4", "-j", "2", "--give-up", "3", "s0", "s1"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, run)), folder).exitCode, 0);
  const std::size_t alone = service.requestCount();

  struct Row {
    const char* name;
    std::chrono::milliseconds down;
    int exitCode;
    std::vector<std::string> said;
  };
  // A 1 s outage stays within --give-up 3, so the run connects again and exits with 0. A 5 s
  // outage exceeds it, so the run ends with exit code 4 and says to run the same command again.
  const Row rows[] = {
      {"away a second", std::chrono::milliseconds{1000}, 0, {"connecting again", "connected to"}},
      {"away longer than --give-up", std::chrono::milliseconds{5000}, 4,
       {"out of reach for 3 seconds", "run the same command again", "127.0.0.1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own database, so the second row does not find the library the first row
    // filled.
    const std::string address = newLibraryDatabase(row.exitCode == 0 ? "restarted_back" : "restarted_away");
    const fs::path csv = folder / "out.csv";
    service.clearRequests();
    Child miner(QUORVANE_BATCH_PATH, service.arguments(joined({"--library", address, "-o", csv.string()}, run)),
                folder);
    while (service.requestCount() < 6 && !miner.ended()) std::this_thread::sleep_for(std::chrono::milliseconds{2});
    // The server goes down after at least six requests, so the run is in the middle of its work.
    // It stays down for the row's duration.
    server.restart(row.down);
    const Finished done = miner.wait(std::chrono::seconds{60});
    EXPECT_EQ(done.exitCode, row.exitCode) << done.err;
    for (const std::string& said : row.said) EXPECT_NE(done.err.find(said), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find(kPassword), std::string::npos);
    if (row.exitCode == 0) {
      EXPECT_EQ(readFile(csv), readFile(reference));
      // At most the requests in flight when the server went are asked twice.
      EXPECT_LE(service.requestCount(), alone + 2);
    }
  }
}

// Each row is a library address the program must refuse with exit code 1 and a matching message,
// before any request and without showing either password. One library made by a real run serves
// several rows.
TEST(MineIntoServerLibrary, WhatCannotBeMinedIntoIsRefusedBeforeAnyRequest) {
  PostgresServer& server = sharedPostgresServer();
  TempFolder folder;
  ScriptedService service;
  const std::string mine = newLibraryDatabase("miner_refused");
  server.createRole("reader_only", kPassword);
  // reader_only may only connect to the database at this point. Read rights on the tables come
  // after the first run has created them.
  server.runSql("GRANT CONNECT ON DATABASE miner_refused TO reader_only");

  // A library made by a first run, which the rows below then change.
  ASSERT_EQ(runBatch(service.arguments({"--library", mine, "s"}), folder).exitCode, 0);
  // Granting SELECT on all tables covers only tables that already exist, which is why it runs
  // after the first run made the schema.
  server.runSql("GRANT USAGE ON SCHEMA quorvane TO reader_only; "
                "GRANT SELECT ON ALL TABLES IN SCHEMA quorvane TO reader_only",
                "miner_refused");
  const std::string foreign = newLibraryDatabase("foreign_schema");
  // The quorvane schema here belongs to the role, but its library table holds only a name column,
  // not what the program's own library holds.
  server.runSql("CREATE SCHEMA quorvane; CREATE TABLE quorvane.library (name text); "
                "ALTER SCHEMA quorvane OWNER TO foreign_schema; ALTER TABLE quorvane.library OWNER TO foreign_schema",
                "foreign_schema");
  // The upgrade hint must name the library's address without the password. This string is that
  // address, to match against.
  const std::string withoutPassword = "postgresql://miner_refused@127.0.0.1:" + std::to_string(server.port()) +
                                      "/miner_refused";

  struct Row {
    const char* name;
    std::string address;
    const char* before;  // SQL run as the superuser in miner_refused first
    std::string expected;
  };
  const Row rows[] = {
      {"a wrong password", server.uri("miner_refused", "not-the-password", "miner_refused"), "",
       "password authentication failed"},
      {"a role that may only read", server.uri("reader_only", kPassword, "miner_refused"), "",
       "this role may only read the library"},
      {"a schema of another program", foreign, "", "is not a keyword library of Quorvane"},
      {"a newer format", mine, "UPDATE quorvane.library SET format = 99",
       "a keyword library of a newer format (99)"},
      {"an older format", mine, "UPDATE quorvane.library SET format = 1",
       "update it with quorvane-library upgrade " + withoutPassword},
      {"no server there", "postgresql://miner_refused:" + std::string(kPassword) + "@127.0.0.1:1/miner_refused", "",
       "127.0.0.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows with an empty before run nothing. The newer-format and older-format rows each change
    // the same library's format in turn before the run.
    if (*row.before != '\0') server.runSql(row.before, "miner_refused");
    service.clearRequests();
    // Two keywords are given, and refusal must come before either is asked, so the service sees no
    // request.
    const Finished refused = runBatch(service.arguments({"--library", row.address, "s", "t"}), folder);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(row.expected), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(kPassword), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("not-the-password"), std::string::npos) << refused.err;
    EXPECT_EQ(service.requestCount(), 0u);
  }
  // The foreign schema is left as it was.
  EXPECT_EQ(firstColumns(server.superuserUri("foreign_schema"),
                         "SELECT string_agg(relname, ',') FROM pg_class WHERE relnamespace = 'quorvane'::regnamespace"),
            "library");
}

}  // namespace
}  // namespace quorvane::batch
