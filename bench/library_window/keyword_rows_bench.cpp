// The library window's keyword table at a million keywords, as a timing
// program: a library of 1,000,000 synthetic keywords that look like real ones
// (bench/roots/synthetic_keywords.h), each with figures, opened by
// KeywordRows as the window opens it. It measures, each over several runs:
//
//   first rows      from making the table to the first rows it can show
//   whole load      from making the table to every row read
//   keystroke       from one more letter typed into the filter (a real
//                   sequence, word by word) to the new rows in use; median
//                   and worst of 20
//   sort by total   from a click on the column header to the rows in use
//   jump to end     reading the last 50 rows for the screen
//   peak memory     of the process after the runs (the index, one result,
//                   the sort order)
//   export          every row, in order of total, to CSV: by the window's
//                   export job from the table's ids, and by
//                   `quorvane-library export --sort total` as a child
//                   process; median of 3 each, side by side
//
// Run a Release build:  build/release/bench/library_window/keyword_rows_bench [folder]
// (the library, about 110 MB, goes to the folder, by default the system's
// temporary folder, and is removed at the end).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/roots/synthetic_keywords.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "library_window/jobs.h"
#include "library_window/keyword_rows.h"
#include "text/keyword_key.h"

namespace {

namespace fs = std::filesystem;
using quorvane::library::Database;
using quorvane::library::Statement;
using quorvane::library_window::Column;
using quorvane::library_window::KeywordRows;
using quorvane::library_window::RowFilter;
using quorvane::library_window::RowOrder;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kKeywords = 1'000'000;

void buildLibrary(const fs::path& file) {
  Database database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::CreateIfMissing, "write");
  Statement keyword = database.prepare(
      "INSERT OR IGNORE INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3)");
  Statement volume = database.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)");
  database.execute("BEGIN");
  for (std::uint64_t i = 0; i < kKeywords; ++i) {
    const quorvane::bench::Keyword k = quorvane::bench::syntheticKeyword(i);
    keyword.reset();
    keyword.bind(1, quorvane::text::normaliseKeyword(k.text)).bind(2, k.text).bind(3, std::int64_t{1'765'500'000} + static_cast<std::int64_t>(i % 5000));
    keyword.run();
    if (database.changes() == 0) continue;
    volume.reset();
    volume.bind(1, database.lastInsertId()).bind(2, std::string_view("2026-12-11")).bind(3, k.today).bind(4, k.total);
    volume.run();
    if (i % 50'000 == 49'999) {
      database.execute("COMMIT");
      database.execute("BEGIN");
    }
  }
  database.execute("COMMIT");
  database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Wakes the measuring thread when the table's thread has a result.
class Signal {
 public:
  void notify() {
    {
      const std::lock_guard lock(m_mutex);
      ++m_count;
    }
    m_wake.notify_all();
  }
  // Waits until a result is in use that passes `done`.
  void await(KeywordRows& rows, const std::function<bool()>& done) {
    for (;;) {
      std::unique_lock lock(m_mutex);
      m_wake.wait_for(lock, std::chrono::milliseconds{5}, [&] { return m_count != m_seen; });
      m_seen = m_count;
      lock.unlock();
      if (rows.takeResult() && done()) return;
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::uint64_t m_count = 0;
  std::uint64_t m_seen = 0;
};

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of the window's export job writing the rows `ids` as CSV.
double jobExport(const fs::path& library, const std::vector<std::int64_t>& ids, const fs::path& target) {
  std::mutex mutex;
  std::condition_variable wake;
  const auto start = Clock::now();
  auto job = quorvane::library_window::startExport(library, ids, target, quorvane::library_window::ExportFormat::Csv,
                                                   [&] { wake.notify_all(); });
  std::unique_lock lock(mutex);
  while (!job->state().finished) wake.wait_for(lock, std::chrono::milliseconds{5});
  const double ms = msSince(start);
  if (!job->state().error.empty()) {
    std::fprintf(stderr, "keyword_rows_bench: export: %s\n", job->state().error.c_str());
    std::exit(1);
  }
  return ms;
}

// Milliseconds of `quorvane-library export --sort total` writing the same.
double programExport(const fs::path& library, const fs::path& target) {
  std::vector<std::string> args = {QUORVANE_LIBRARY, "export", "-q", "--sort", "total", "-o", target.string(),
                                   library.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const auto start = Clock::now();
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = msSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "keyword_rows_bench: quorvane-library export failed\n");
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path file = folder / "keyword_rows_bench.db";
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file.string() + suffix));
  const auto buildStart = Clock::now();
  buildLibrary(file);
  std::fflush(stdout);
  std::printf("library of %llu keywords built in %.1f s\n", static_cast<unsigned long long>(kKeywords),
              msSince(buildStart) / 1000);

  std::vector<double> firstRows;
  std::vector<double> wholeLoad;
  std::vector<double> keystrokes;
  std::vector<double> sorts;
  std::vector<double> jumps;
  std::uint64_t shownAtEnd = 0;
  for (int run = 0; run < 5; ++run) {
    Signal signal;
    const auto start = Clock::now();
    KeywordRows rows(file, [&] { signal.notify(); });
    signal.await(rows, [&] { return rows.counts().shown > 0; });
    rows.prepareRows(0, 40);
    (void)rows.row(0);
    firstRows.push_back(msSince(start));
    signal.await(rows, [&] { return !rows.counts().loading; });
    wholeLoad.push_back(msSince(start));

    // Typing "华为 蓝牙耳机 降噪" letter by letter, as an input method
    // commits it (a Chinese character at a time), then taking it back.
    if (run == 0) {
      const std::vector<std::string> typed = {"华",          "华为",          "华为 ",         "华为 蓝",
                                              "华为 蓝牙",   "华为 蓝牙耳",   "华为 蓝牙耳机", "华为 蓝牙耳机 ",
                                              "华为 蓝牙耳机 降", "华为 蓝牙耳机 降噪", "华为 蓝牙耳机 降", "华为 蓝牙耳机",
                                              "华为 蓝牙",   "华为",          "华",            "",
                                              "p",           "pr",            "pro",           "pro max"};
      rows.setOrder({Column::Total, true});
      signal.await(rows, [] { return true; });
      for (const std::string& text : typed) {
        RowFilter filter;
        filter.words = text;
        const auto typedAt = Clock::now();
        rows.setFilter(filter);
        signal.await(rows, [] { return true; });
        rows.prepareRows(0, 40);
        (void)rows.row(0);
        keystrokes.push_back(msSince(typedAt));
      }
      rows.setFilter({});
      signal.await(rows, [] { return true; });
      rows.setOrder({});
      signal.await(rows, [] { return true; });
    }
    // A click on "total", then on "today": each a sort of every row.
    for (const Column column : {Column::Total, Column::Today}) {
      const auto clickedAt = Clock::now();
      rows.setOrder({column, true});
      signal.await(rows, [] { return true; });
      rows.prepareRows(0, 40);
      (void)rows.row(0);
      sorts.push_back(msSince(clickedAt));
    }
    const std::uint64_t shown = rows.counts().shown;
    const auto jumpAt = Clock::now();
    rows.prepareRows(shown - 50, shown - 1);
    (void)rows.row(shown - 1);
    jumps.push_back(msSince(jumpAt));
    shownAtEnd = shown;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  // Every row in order of total, as the window exports it, beside the
  // program; both files must come out the same.
  std::vector<std::int64_t> byTotal;
  {
    Signal signal;
    KeywordRows rows(file, [&] { signal.notify(); });
    signal.await(rows, [&] { return !rows.counts().loading; });
    rows.setOrder({Column::Total, true});
    signal.await(rows, [] { return true; });
    byTotal = rows.shownIds();
  }
  const fs::path fromJob = folder / "keyword_rows_bench_job.csv";
  const fs::path fromProgram = folder / "keyword_rows_bench_program.csv";
  std::vector<double> jobExports;
  std::vector<double> programExports;
  for (int round = 0; round < 3; ++round) {
    jobExports.push_back(jobExport(file, byTotal, fromJob));
    programExports.push_back(programExport(file, fromProgram));
  }
  std::error_code ignored;
  const bool same = fs::file_size(fromJob, ignored) == fs::file_size(fromProgram, ignored);

  std::printf("rows shown at the end: %llu\n", static_cast<unsigned long long>(shownAtEnd));
  std::printf("first rows        median %8.1f ms of %zu runs\n", median(firstRows), firstRows.size());
  std::printf("whole load        median %8.1f ms\n", median(wholeLoad));
  std::printf("keystroke         median %8.1f ms, worst %.1f ms of %zu\n", median(keystrokes),
              *std::max_element(keystrokes.begin(), keystrokes.end()), keystrokes.size());
  std::printf("sort by a column  median %8.1f ms of %zu\n", median(sorts), sorts.size());
  std::printf("jump to the end   median %8.2f ms\n", median(jumps));
  std::printf("peak memory       %8.1f MiB (the process, library building included)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("export of %zu rows by total: the window's job median %.0f ms, quorvane-library export %.0f ms "
              "(%.2f x)%s\n",
              byTotal.size(), median(jobExports), median(programExports),
              median(jobExports) / median(programExports), same ? "" : "; THE FILES DIFFER IN SIZE");
  fs::remove(fromJob, ignored);
  fs::remove(fromProgram, ignored);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file.string() + suffix));
  return 0;
}
