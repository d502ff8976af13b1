// quorvane-library groups (and roots) end to end, as a timing program: the
// real program as a child process on libraries of 100,000 and 1,000,000
// synthetic keywords that look like real ones (bench/roots/synthetic_keywords.h),
// each with figures on two days. For each size:
//
//   groups to CSV     wall time of the whole program (start-up, reading the
//                     library, cutting every keyword, grouping, writing),
//                     its CPU time (user + system, from wait4: what a busy
//                     machine cannot inflate) and its peak memory (wait4)
//   groups to XLSX    the same, into a workbook
//   roots to CSV      the same
//
// and, between the sizes, the memory each added keyword costs. The libraries
// are built in a child process of their own, so that the kernel does not
// count the builder's memory into the program's peak (a program started with
// posix_spawn inherits the peak of the process that starts it).
//
// Run a Release build:  build/release/bench/library/groups_bench [folder]
// (the libraries, about 100 MB at a million keywords, and the outputs go to
// the folder, by default the system's temporary folder; removed at the end).


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/library/program_runs.h"
#include "bench/roots/synthetic_keywords.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "text/keyword_key.h"

namespace {

namespace fs = std::filesystem;
using quorvane::bench::RunFigures;
using quorvane::bench::secondsSince;
using quorvane::library::Database;
using quorvane::library::Statement;

// Keywords with their figures on two days, in transactions of 50,000.
void buildLibrary(const fs::path& file, std::uint64_t keywords) {
  Database database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::CreateIfMissing, "write");
  Statement keyword = database.prepare(
      "INSERT OR IGNORE INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3)");
  Statement volume = database.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)");
  database.execute("BEGIN");
  for (std::uint64_t i = 0; i < keywords; ++i) {
    const quorvane::bench::Keyword k = quorvane::bench::syntheticKeyword(i);
    keyword.reset();
    keyword.bind(1, quorvane::text::normaliseKeyword(k.text)).bind(2, k.text).bind(3, std::int64_t{1'765'500'000});
    keyword.run();
    if (database.changes() == 0) continue;
    const std::int64_t id = database.lastInsertId();
    for (const auto& [day, grown] : {std::pair{"2026-12-10", std::int64_t{0}}, std::pair{"2026-12-11", std::int64_t{7}}}) {
      volume.reset();
      volume.bind(1, id).bind(2, std::string_view(day)).bind(3, k.today + grown).bind(4, k.total + grown);
      volume.run();
    }
    if (i % 50'000 == 49'999) {
      database.execute("COMMIT");
      database.execute("BEGIN");
    }
  }
  database.execute("COMMIT");
  database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::uint64_t sizes[] = {100'000, 1'000'000};
  double previousPeak = 0;
  std::uint64_t previousSize = 0;
  std::printf("%-20s %10s %10s %10s %12s\n", "", "wall s", "CPU s", "peak MiB", "bytes/kw");
  for (const std::uint64_t size : sizes) {
    const fs::path library = folder / ("groups-bench-" + std::to_string(size) + ".db");
    const fs::path csv = folder / ("groups-bench-" + std::to_string(size) + ".csv");
    const fs::path xlsx = folder / ("groups-bench-" + std::to_string(size) + ".xlsx");
    fs::remove(library);
    const auto built = std::chrono::steady_clock::now();
    quorvane::bench::inChildProcess([&] { buildLibrary(library, size); }, "building the library");
    std::printf("library of %llu keywords built in %.1f s, %.1f MB\n", static_cast<unsigned long long>(size),
                secondsSince(built), static_cast<double>(fs::file_size(library)) / 1e6);
    const struct {
      const char* name;
      std::vector<std::string> arguments;
    } runs[] = {
        {"groups to CSV", {"groups", library.string(), "-q", "-o", csv.string()}},
        {"groups to XLSX", {"groups", library.string(), "-q", "-o", xlsx.string()}},
        {"roots to CSV", {"roots", library.string(), "-q", "-o", csv.string()}},
    };
    for (const auto& run : runs) {
      const RunFigures figures = quorvane::bench::runLibraryProgram(run.arguments, false);
      std::printf("%-20s %10.2f %10.2f %10.1f %12.0f\n", run.name, figures.seconds, figures.cpuSeconds,
                  figures.peakMiB, figures.peakMiB * 1024 * 1024 / static_cast<double>(size));
      if (&run == &runs[0]) {
        if (previousSize > 0) {
          std::printf("  memory from %llu to %llu keywords: %.0f bytes per added keyword\n",
                      static_cast<unsigned long long>(previousSize), static_cast<unsigned long long>(size),
                      (figures.peakMiB - previousPeak) * 1024 * 1024 / static_cast<double>(size - previousSize));
        }
        previousPeak = figures.peakMiB;
        previousSize = size;
      }
    }
    std::fflush(stdout);
    for (const fs::path& file : {library, csv, xlsx}) fs::remove(file);
    fs::remove(fs::path(library.string() + "-wal"));
    fs::remove(fs::path(library.string() + "-shm"));
  }
  return 0;
}
