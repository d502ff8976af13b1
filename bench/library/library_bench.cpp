// quorvane-library export at scale, as a timing program: the real program as
// a child process on libraries of 100,000 and 1,000,000 keywords, each with
// volume figures on two days and an answer row to its parent, built here
// through the filing a mining run's answers go through. For each size:
//
//   build                 keywords per second of building the library
//   file size per keyword the library's bytes over its keywords
//   export throughput     keywords of the library per second of a CSV export
//                         with 1,000 negative words and --min-total, by the
//                         wall time of the whole program (start-up included)
//                         and by its CPU time (user + system, from wait4: what
//                         a busy machine cannot inflate); a plain export
//                         beside it as the baseline, and the same export
//                         with the 1,000 words stored in the library
//                         (negative import) instead of --exclude-file; best
//                         of three runs
//   peak memory           the export's maximum resident size (wait4), CSV
//                         and XLSX
//
// Run a Release build:  build/release/bench/library/library_bench [folder]
// (the libraries, about 100 MB each at a million keywords, go to the folder,
// by default the system's temporary folder; they are removed at the end).

#include <unistd.h>

#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/library/program_runs.h"
#include "bench/library/synthetic_library.h"

namespace {

namespace fs = std::filesystem;
using quorvane::bench::RunFigures;
using quorvane::bench::buildInChild;
using quorvane::bench::randomWord;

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

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder =
      (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / ("quorvane-library-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  // A thousand negative words of two and three characters.
  const fs::path negative = folder / "negative.txt";
  {
    std::mt19937 random(1000);
    std::ofstream out(negative, std::ios::binary);
    for (int i = 0; i < 1000; ++i) out << randomWord(random, 2 + i % 2) << "\r\n";
  }

  std::printf("(goals: export at least 200,000 keywords/s; peak memory at most 100 MiB and flat)\n");
  std::printf("%-10s %11s %10s %14s %14s %14s %15s %8s %10s %10s\n", "keywords", "build kw/s", "B/keyword",
              "export kw/s", "export kw/CPUs", "plain kw/CPUs", "stored kw/CPUs", "written", "CSV peak", "XLSX peak");
  for (const long keywords : {100'000L, 1'000'000L}) {
    const fs::path file = folder / ("kw-" + std::to_string(keywords) + ".db");
    const double buildRate = buildInChild(file, keywords);
    const double bytesPerKeyword = static_cast<double>(fs::file_size(file)) / static_cast<double>(keywords);
    const std::string csv = (folder / "out.csv").string();
    const std::vector<std::string> filtered = {"export", file.string(), "-q", "--exclude-file", negative.string(),
                                               "--min-total", "50000", "-o", csv};
    const RunFigures withFilters = bestOf(3, filtered);
    const auto rowsWritten = [&csv] {
      std::size_t lines = 0;
      std::ifstream in(csv, std::ios::binary);
      for (std::string line; std::getline(in, line);) ++lines;
      return lines - 1;  // the header
    };
    const std::size_t written = rowsWritten();
    const RunFigures plain = bestOf(3, {"export", file.string(), "-q", "-o", csv});
    (void)bestOf(1, {"negative", "import", file.string(), negative.string()});
    const RunFigures stored = bestOf(3, {"export", file.string(), "-q", "--min-total", "50000", "-o", csv});
    if (rowsWritten() != written) std::printf("the stored words hid other keywords than --exclude-file\n");
    const RunFigures workbook = bestOf(1, {"export", file.string(), "-q", "-o", (folder / "out.xlsx").string()});
    const auto perSecond = [keywords](double time) { return static_cast<double>(keywords) / time; };
    std::printf("%-10ld %11.0f %10.1f %14.0f %14.0f %14.0f %15.0f %7.1f%% %6.1f MiB %6.1f MiB\n", keywords,
                buildRate, bytesPerKeyword, perSecond(withFilters.seconds), perSecond(withFilters.cpuSeconds),
                perSecond(plain.cpuSeconds), perSecond(stored.cpuSeconds), 100.0 * static_cast<double>(written) / static_cast<double>(keywords),
                std::max(withFilters.peakMiB, plain.peakMiB), workbook.peakMiB);
    std::fflush(stdout);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  }
  fs::remove_all(folder);
  return 0;
}
