// quorvane-batch against the demo service with no pause and depth 3, as a
// user mining a dozen seeds would run it:
//
//   keywords per second   wall time of the whole run at 20,000 keywords
//   own CPU per keyword   the program's CPU time (user + system, from wait4)
//                         minus what its requests cost and what a run costs
//                         before its first request, per keyword, at 1,000
//                         and at 20,000 keywords; their ratio stays under 1.2
//                         when nothing the program does grows with the output
//   memory per keyword    peak resident size over the keywords written, and
//                         the growth from 1,000 to 20,000 keywords per keyword
//   with a library        keywords per second of the same 20,000-keyword run
//                         mining into a new keyword library (--library), as a
//                         ratio of the run without in the same round (median
//                         of 11 rounds); then the same command again: its
//                         requests (0) and its time against the first run's
//
// What one request costs is measured here, in this process, with the same
// HTTP client against the same service, and subtracted per request; a run's
// start is measured as a run of the seeds alone (depth 0, no request).
//
// Run a Release build:  build/release/bench/batch/batch_bench

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/batch/demo_service.h"
#include "service/http_get.h"
#include "service/keyword_service.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quorvane::bench::DemoService;

constexpr int kDepth = 3;
// Twelve seeds give about 21,000 keywords at depth 3 from the demo service.
const std::vector<std::string> kSeeds = {"手机", "电脑", "相机", "耳机", "键盘", "鼠标",
                                         "显示器", "音箱", "路由器", "充电宝", "平板", "手表"};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct RunFigures {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakKiB = 0;
  double keywords = 0;
  double requests = 0;
};

// One run of the program into a fresh file; figures from wait4 and from its
// summary line ("N keywords, M requests, ..."). `library`: the keyword
// library to mine into, as it is; `csv`: whether it writes a CSV too.
RunFigures runBatch(const std::string& host, int depth, long limit, const fs::path& folder,
                    const fs::path& library = {}, bool csv = true) {
  const fs::path output = folder / ("out-" + std::to_string(limit) + ".csv");
  const fs::path errors = folder / "stderr.txt";
  fs::remove(output);
  std::vector<std::string> args = {QUORVANE_BATCH, "--host", host,  "--pause", "0", "-d", std::to_string(depth),
                                   "--limit", std::to_string(limit), "-q"};
  if (csv) {
    args.push_back("-o");
    args.push_back(output.string());
  }
  if (!library.empty()) {
    args.push_back("--library");
    args.push_back(library.string());
  }
  args.insert(args.end(), kSeeds.begin(), kSeeds.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", QUORVANE_BATCH);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quorvane-batch failed (status %d)\n", status);
    std::exit(1);
  }

  RunFigures figures;
  figures.wallSeconds = std::chrono::duration<double>(wall).count();
  figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  figures.peakKiB = static_cast<double>(usage.ru_maxrss);
  std::FILE* summary = std::fopen(errors.c_str(), "r");
  char line[512] = {};
  if (summary != nullptr && std::fgets(line, sizeof line, summary) != nullptr) {
    std::string text(line);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());  // thousands separators
    unsigned long keywords = 0;
    unsigned long requests = 0;
    std::sscanf(text.c_str(), "quorvane-batch: %lu keywords %lu requests", &keywords, &requests);
    figures.keywords = static_cast<double>(keywords);
    figures.requests = static_cast<double>(requests);
  }
  if (summary != nullptr) std::fclose(summary);
  return figures;
}

// CPU seconds one request costs this process's HTTP client, median of rounds.
double cpuPerRequest(const std::string& host) {
  quorvane::setServiceHost(host);
  std::vector<double> perRequest;
  for (int round = 0; round < 5; ++round) {
    constexpr int kRequests = 400;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < kRequests; ++i) {
      const std::string keyword = kSeeds[static_cast<std::size_t>(i) % kSeeds.size()] + std::to_string(i);
      const std::string answer =
          quorvane::httpGet(quorvane::keywordAddressUtf8(quorvane::kRecommendedWordsPath, keyword));
      if (answer.empty()) {
        std::fprintf(stderr, "the demo service did not answer\n");
        std::exit(1);
      }
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                       seconds(before.ru_stime);
    perRequest.push_back(cpu / kRequests);
  }
  return median(perRequest);
}

}  // namespace

int main() {
  DemoService service;
  if (service.host().empty()) {
    std::fprintf(stderr, "the demo service did not start\n");
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / ("quorvane-batch-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  const double requestCpu = cpuPerRequest(service.host());
  // What a run costs before its first request: starting the process, reading
  // the options, creating the files. The seeds alone, no request.
  std::vector<double> startups;
  for (int run = 0; run < 7; ++run) startups.push_back(runBatch(service.host(), 0, 1'000, folder).cpuSeconds);
  const double startupCpu = median(startups);

  struct Size {
    long limit;
    int runs;
  };
  std::vector<double> ownPerKeyword[2];
  std::vector<double> rates;
  std::vector<double> peaks[2];
  std::vector<double> keywords[2];
  const Size sizes[] = {{1'000, 7}, {20'000, 5}};
  // Interleaved, so that a slow moment of the machine touches both sizes.
  for (int run = 0; run < 7; ++run) {
    for (int s = 0; s < 2; ++s) {
      if (run >= sizes[s].runs) continue;
      const RunFigures f = runBatch(service.host(), kDepth, sizes[s].limit, folder);
      ownPerKeyword[s].push_back((f.cpuSeconds - startupCpu - f.requests * requestCpu) / f.keywords);
      peaks[s].push_back(f.peakKiB);
      keywords[s].push_back(f.keywords);
      if (s == 1) rates.push_back(f.keywords / f.wallSeconds);
    }
  }

  // The same 20,000-keyword run into a new library, with the CSV and without
  // it (the library alone), each beside a run without a library, in rounds;
  // then the library run's command again, which finds every answer recorded.
  // The ratio is taken within each round, whose runs follow each other
  // closely, and its median over the rounds: on a shared machine the speed
  // of the whole drifts more between rounds than within one.
  constexpr int kRounds = 11;
  std::vector<double> withoutRates;
  std::vector<double> libraryRates;
  std::vector<double> libraryAloneRates;
  std::vector<double> libraryRatios;
  std::vector<double> libraryAloneRatios;
  std::vector<double> firstSeconds;
  std::vector<double> againSeconds;
  double againRequests = 0;
  for (int run = 0; run < kRounds; ++run) {
    const fs::path library = folder / ("library-" + std::to_string(run) + ".db");
    const fs::path alone = folder / ("alone-" + std::to_string(run) + ".db");
    const RunFigures without = runBatch(service.host(), kDepth, sizes[1].limit, folder);
    const RunFigures first = runBatch(service.host(), kDepth, sizes[1].limit, folder, library);
    const RunFigures libraryAlone = runBatch(service.host(), kDepth, sizes[1].limit, folder, alone, false);
    const RunFigures again = runBatch(service.host(), kDepth, sizes[1].limit, folder, library);
    const double withoutRate = without.keywords / without.wallSeconds;
    withoutRates.push_back(withoutRate);
    libraryRates.push_back(first.keywords / first.wallSeconds);
    libraryAloneRates.push_back(libraryAlone.keywords / libraryAlone.wallSeconds);
    libraryRatios.push_back(libraryRates.back() / withoutRate);
    libraryAloneRatios.push_back(libraryAloneRates.back() / withoutRate);
    firstSeconds.push_back(first.wallSeconds);
    againSeconds.push_back(again.wallSeconds);
    againRequests = std::max(againRequests, again.requests);
    if (run == 0) {
      std::printf("library file: %.0f bytes, %.0f bytes per keyword\n", static_cast<double>(fs::file_size(library)),
                  static_cast<double>(fs::file_size(library)) / first.keywords);
    }
  }
  fs::remove_all(folder);

  const double own1k = median(ownPerKeyword[0]);
  const double own20k = median(ownPerKeyword[1]);
  std::printf("demo service, --pause 0, depth %d, %zu seeds; one request costs %.1f us of CPU (measured here), "
              "a run's start %.1f ms\n",
              kDepth, kSeeds.size(), requestCpu * 1e6, startupCpu * 1e3);
  std::printf("keywords per second at %.0f keywords: %.0f\n", median(keywords[1]), median(rates));
  std::printf("own CPU per keyword beyond its requests: %.2f us at %.0f keywords, %.2f us at %.0f keywords; "
              "ratio %.2f (must stay < 1.2)\n",
              own1k * 1e6, median(keywords[0]), own20k * 1e6, median(keywords[1]), own20k / own1k);
  const double peak1k = median(peaks[0]);
  const double peak20k = median(peaks[1]);
  std::printf("peak memory: %.0f KiB at %.0f keywords, %.0f KiB at %.0f keywords; %.0f bytes per keyword overall, "
              "%.0f bytes per keyword of growth\n",
              peak1k, median(keywords[0]), peak20k, median(keywords[1]), peak20k * 1024 / median(keywords[1]),
              (peak20k - peak1k) * 1024 / (median(keywords[1]) - median(keywords[0])));
  const double libraryRatio = median(libraryRatios);
  std::printf("keywords per second, medians of %d rounds: without a library (-o CSV) %.0f; --library with -o CSV "
              "%.0f; --library alone %.0f\n",
              kRounds, median(withoutRates), median(libraryRates), median(libraryAloneRates));
  std::printf("with a library against without, median of the rounds' ratios: --library with -o CSV %.2f, "
              "--library alone %.2f (goal >= 0.8)\n",
              libraryRatio, median(libraryAloneRatios));
  std::printf("the same command again: %.0f requests, %.3f s against %.3f s for the first run (ratio %.2f)\n",
              againRequests, median(againSeconds), median(firstSeconds), median(againSeconds) / median(firstSeconds));
  return own20k / own1k < 1.2 && libraryRatio >= 0.8 && againRequests == 0 ? 0 : 1;
}
