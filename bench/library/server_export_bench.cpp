// quorvane-library export from a library on a PostgreSQL server, as a timing
// program: the real program as a child process, a server on 127.0.0.1 started
// as the tests start one, and beside it, as the baseline of the same run, a
// library file holding the same rows. Each library holds a million keywords
// (made with SQL, in the server by generate_series and in the file by a
// recursive query: their keys are three of five hundred common characters
// and a number), each with figures on two days and an answer row to its
// parent, twelve children to a parent. For each:
//
//   export kw/s    keywords of the library per second of a CSV export, by
//                  the wall time of the whole program (start-up and the
//                  server's work included); best of three runs
//   kw/CPU s       the same by the program's CPU time (user + system, from
//                  wait4; the server's own time is not in it)
//   peak           the program's maximum resident size (wait4)
//
// for a plain export, one with --min-total and 1,000 negative words
// (--exclude-file), one sorted by total, and a workbook; the CSV of the
// server and of the file are compared byte for byte.
//
// Run a Release build:  build/release/bench/library/server_export_bench [keywords] [folder]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/library/program_runs.h"
#include "library/library_file.h"
#include "library/server_library.h"
#include "library/sqlite.h"
#include "tests/support/postgres_server.h"

namespace {

namespace fs = std::filesystem;
using quorvane::bench::RunFigures;
using quorvane::bench::secondsSince;

// The rows, as SQL over a series i = 1 .. N of either store: the shown form
// and key (one text: nothing in it normalises), first seen, the parent and
// position, the two days' figures.
std::string shownOf(const char* i) {
  const std::string n(i);
  return "char(19968 + (" + n + " * 31) % 500) || char(19968 + (" + n + " * 17) % 500) || char(19968 + (" + n +
         " * 13) % 500) || ' ' || " + n;
}

void buildServerLibrary(const quorvane::testing::PostgresServer& server, const std::string& address, long keywords) {
  (void)quorvane::library::openServerLibrary(address, quorvane::library::OpenMode::CreateIfMissing, "write");
  const std::string n = std::to_string(keywords);
  std::string shown = shownOf("i");
  for (std::size_t at = shown.find("char("); at != std::string::npos; at = shown.find("char(", at + 3)) {
    shown.replace(at, 5, "chr(");
  }
  server.runSql(
      "INSERT INTO quorvane.keyword (id, key, shown, first_seen, last_seen, fetched_at) "
      "SELECT i, convert_to(s, 'UTF8'), convert_to(s, 'UTF8'), 1796083200 + i % 86400, 1796083200 + i % 86400, "
      "1796083200 FROM (SELECT i, " + shown + " AS s FROM generate_series(1, " + n + ") AS i) AS w;"
      "INSERT INTO quorvane.answer (parent, position, child) "
      "SELECT (i - 2) / 12 + 1, (i - 2) % 12, i FROM generate_series(2, " + n + ") AS i;"
      "INSERT INTO quorvane.volume (keyword, day, today, total) "
      "SELECT i, '2026-12-10', (i::bigint * 7919) % 100000 / 30, (i::bigint * 7919) % 100000 "
      "FROM generate_series(1, " + n + ") AS i;"
      "INSERT INTO quorvane.volume (keyword, day, today, total) "
      "SELECT i, '2026-12-11', (i::bigint * 7919) % 100000 / 30 + 1, (i::bigint * 7919) % 100000 + 10 "
      "FROM generate_series(1, " + n + ") AS i;"
      "ANALYZE quorvane.keyword; ANALYZE quorvane.answer; ANALYZE quorvane.volume",
      "export_bench");
}

void buildFileLibrary(const fs::path& file, long keywords) {
  using quorvane::library::Database;
  Database database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::CreateIfMissing, "write");
  const std::string series =
      "WITH RECURSIVE series(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM series WHERE i < " + std::to_string(keywords) +
      ") ";
  database.execute("BEGIN");
  database.execute((series +
                    "INSERT INTO keyword (id, key, shown, first_seen, last_seen, fetched_at) "
                    "SELECT i, s, s, 1796083200 + i % 86400, 1796083200 + i % 86400, 1796083200 "
                    "FROM (SELECT i, " + shownOf("i") + " AS s FROM series)")
                       .c_str());
  database.execute((series + "INSERT INTO answer (parent, position, child) "
                             "SELECT (i - 2) / 12 + 1, (i - 2) % 12, i FROM series WHERE i >= 2")
                       .c_str());
  database.execute((series + "INSERT INTO volume (keyword, day, today, total) "
                             "SELECT i, '2026-12-10', (i * 7919) % 100000 / 30, (i * 7919) % 100000 FROM series")
                       .c_str());
  database.execute((series + "INSERT INTO volume (keyword, day, today, total) "
                             "SELECT i, '2026-12-11', (i * 7919) % 100000 / 30 + 1, (i * 7919) % 100000 + 10 "
                             "FROM series")
                       .c_str());
  database.execute("COMMIT");
  database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

RunFigures bestOf(int runs, const std::vector<std::string>& arguments) {
  RunFigures best;
  for (int run = 0; run < runs; ++run) {
    const RunFigures figures = quorvane::bench::runLibraryProgram(arguments, true);
    if (run == 0 || figures.seconds < best.seconds) best.seconds = figures.seconds;
    if (run == 0 || figures.cpuSeconds < best.cpuSeconds) best.cpuSeconds = figures.cpuSeconds;
    if (figures.peakMiB > best.peakMiB) best.peakMiB = figures.peakMiB;
  }
  return best;
}

// Compared a block at a time: a whole export held here would count into the
// peak of every program this process starts after it (program_runs.h).
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::vector<char> x(1 << 16);
  std::vector<char> y(1 << 16);
  while (first && second) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) {
      return false;
    }
  }
  return !first && !second;
}

}  // namespace

int main(int argc, char** argv) {
  const long keywords = argc > 1 ? std::atol(argv[1]) : 1'000'000L;
  const fs::path folder = (argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) /
                          ("quorvane-server-export-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  quorvane::testing::PostgresServer& server = quorvane::testing::sharedPostgresServer();
  server.createRole("export_bench", "bench-pw");
  server.createDatabase("export_bench", "export_bench");
  const std::string address = server.uri("export_bench", "bench-pw", "export_bench");
  const fs::path file = folder / "kw.db";

  auto start = std::chrono::steady_clock::now();
  quorvane::bench::inChildProcess([&] { buildServerLibrary(server, address, keywords); },
                                  "building the server library");
  const double serverBuild = secondsSince(start);
  start = std::chrono::steady_clock::now();
  quorvane::bench::inChildProcess([&] { buildFileLibrary(file, keywords); }, "building the file library");
  const double fileBuild = secondsSince(start);
  std::printf("%ld keywords; built in %.1f s on the server, %.1f s in the file\n", keywords, serverBuild, fileBuild);

  // A thousand negative words of two characters of the same five hundred.
  const fs::path negative = folder / "negative.txt";
  {
    std::ofstream out(negative, std::ios::binary);
    for (int i = 0; i < 1000; ++i) {
      const auto utf8 = [](int code) {
        return std::string{static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (code & 0x3F))};
      };
      out << utf8(19968 + (i * 7) % 500) << utf8(19968 + (i * 11 + 3) % 500) << "\r\n";
    }
  }

  std::printf("(goal: export at least 200,000 keywords/s from the server; peak memory flat)\n");
  std::printf("%-34s %12s %12s %12s %12s %10s %10s\n", "export", "server kw/s", "file kw/s", "ratio",
              "server kw/CPUs", "server peak", "file peak");
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* output;
  } runs[] = {
      {"plain CSV", {}, "out.csv"},
      {"--min-total 50000, 1,000 words", {"--min-total", "50000", "--exclude-file", negative.string()}, "out.csv"},
      {"--sort total", {"--sort", "total"}, "out.csv"},
      {"XLSX", {}, "out.xlsx"},
  };
  for (const auto& run : runs) {
    const bool workbook = std::string(run.output).ends_with(".xlsx");
    const fs::path fromServer = folder / (std::string("server-") + run.output);
    const fs::path fromFile = folder / (std::string("file-") + run.output);
    std::vector<std::string> serverArguments = {"export", address, "-q", "-o", fromServer.string()};
    std::vector<std::string> fileArguments = {"export", file.string(), "-q", "-o", fromFile.string()};
    serverArguments.insert(serverArguments.end(), run.options.begin(), run.options.end());
    fileArguments.insert(fileArguments.end(), run.options.begin(), run.options.end());
    const int times = workbook ? 1 : 3;
    const RunFigures onServer = bestOf(times, serverArguments);
    const RunFigures onFile = bestOf(times, fileArguments);
    const auto perSecond = [keywords](double seconds) { return static_cast<double>(keywords) / seconds; };
    std::printf("%-34s %12.0f %12.0f %12.2f %12.0f %6.1f MiB %6.1f MiB\n", run.name, perSecond(onServer.seconds),
                perSecond(onFile.seconds), onFile.seconds / onServer.seconds, perSecond(onServer.cpuSeconds),
                onServer.peakMiB, onFile.peakMiB);
    if (!workbook && !sameBytes(fromServer, fromFile)) {
      std::printf("  the server's CSV differs from the file's\n");
    }
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return 0;
}
