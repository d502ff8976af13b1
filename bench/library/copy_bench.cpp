// quorvane-library copy at scale, as a timing program: the real program as a
// child process copying a library of 1,000,000 keywords (each with figures on
// two days and an answer row to its parent, library_bench's libraries) from
// a file to a new database on a PostgreSQL server, back from the server to a
// new file, and from a file to a file as the baseline. For each: the wall
// time, the keywords per second by it, the CPU time of the program (user +
// system; the server's own work is not in it) and its peak memory.
//
//   copy_bench [--folder DIR] [--library FILE] [ADDRESS]
//
// ADDRESS is a server's address whose role may make and drop databases; by
// default QUORVANE_TEST_POSTGRES_URI, so that tests/support's server runs it:
//
//   build/release/tests/support/quorvane_postgres_test_server build/release/bench/library/copy_bench
//
// The libraries go to DIR (the system's temporary folder by default) and are
// removed at the end, with the database. --library times the copies of that
// library instead of a new one of a million keywords.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/library/program_runs.h"
#include "bench/library/synthetic_library.h"
#include "library/library_error.h"
#include "library/library_file.h"
#include "library/postgres.h"

namespace {

namespace fs = std::filesystem;
using quorvane::bench::RunFigures;
using quorvane::library::postgres::Connection;

// The address with another database: the path after the host.
std::string withDatabase(const std::string& address, const std::string& database) {
  const std::size_t scheme = address.find("://");
  const std::size_t slash = address.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  const std::size_t query = address.find('?');
  const std::string rest = query == std::string::npos ? "" : address.substr(query);
  return address.substr(0, slash == std::string::npos ? std::min(query, address.size()) : slash) + "/" + database +
         rest;
}

void print(const char* what, long keywords, const RunFigures& figures) {
  std::printf("%-16s %9.1f s %12.0f %9.1f s %9.1f MiB\n", what, figures.seconds,
              static_cast<double>(keywords) / figures.seconds, figures.cpuSeconds, figures.peakMiB);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = fs::temp_directory_path();
  fs::path given;
  const char* fromEnvironment = std::getenv("QUORVANE_TEST_POSTGRES_URI");
  std::string admin = fromEnvironment != nullptr ? fromEnvironment : "";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--folder" && i + 1 < argc) {
      base = argv[++i];
    } else if (argument == "--library" && i + 1 < argc) {
      given = argv[++i];
    } else {
      admin = argument;
    }
  }
  if (admin.empty()) {
    std::fprintf(stderr, "copy_bench: give a server's address, or run it through quorvane_postgres_test_server\n");
    return 2;
  }
  const fs::path folder = base / ("quorvane-copy-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string database = "quorvane_copy_bench_" + std::to_string(getpid());
  try {
    Connection server(admin, "bench");
    server.execute(("CREATE DATABASE " + database).c_str());
  } catch (const quorvane::library::LibraryError& error) {
    std::fprintf(stderr, "copy_bench: %s\n", error.what());
    return 2;
  }
  const std::string address = withDatabase(admin, database);

  std::printf("(goal: a million keywords from a file to a server in at most 60 s)\n");
  long keywords = 1'000'000;
  fs::path original = folder / "original.db";
  if (given.empty()) {
    const double buildRate = quorvane::bench::buildInChild(original, keywords);
    std::printf("built %ld keywords at %.0f keywords/s, %.1f MiB\n", keywords, buildRate,
                static_cast<double>(fs::file_size(original)) / (1024.0 * 1024.0));
  } else {
    original = given;
    keywords = static_cast<long>(quorvane::library::openLibrary(original, quorvane::library::OpenMode::ReadOnly, "read")
                                     .queryInteger("SELECT count(*) FROM keyword"));
    std::printf("%s: %ld keywords, %.1f MiB\n", original.string().c_str(), keywords,
                static_cast<double>(fs::file_size(original)) / (1024.0 * 1024.0));
  }
  std::printf("%-16s %11s %12s %11s %13s\n", "copy", "wall", "keywords/s", "CPU", "peak");
  print("file to server", keywords, quorvane::bench::runLibraryProgram({"copy", "-q", original.string(), address}, true));
  print("server to file", keywords,
        quorvane::bench::runLibraryProgram({"copy", "-q", address, (folder / "back.db").string()}, true));
  print("file to file", keywords,
        quorvane::bench::runLibraryProgram({"copy", "-q", original.string(), (folder / "copy.db").string()}, true));

  fs::remove_all(folder);
  try {
    Connection server(admin, "bench");
    server.execute(("DROP DATABASE " + database).c_str());
  } catch (const quorvane::library::LibraryError& error) {
    std::fprintf(stderr, "copy_bench: %s\n", error.what());
  }
  return 0;
}
