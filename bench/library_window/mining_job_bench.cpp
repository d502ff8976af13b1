// Mining from the library window against quorvane-batch --library, as a
// timing program: the same walk (twelve seeds, depth 3, no pause, about
// 21,000 keywords from the demo service) into a new library each time, once
// by the window's MiningJob in this process and once by the real
// quorvane-batch as a child process, side by side in each round. It prints
// keywords per second of each and their ratio (median of the rounds), and
// how often the window heard of progress.
//
// Run a Release build:  build/release/bench/library_window/mining_job_bench [folder]

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/batch/demo_service.h"
#include "library/library_file.h"
#include "library_window/mining_job.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvane::library_window::MiningJob;
using quorvane::library_window::MiningSettings;

const std::vector<std::string> kSeeds = {"手机", "电脑", "相机", "耳机", "键盘", "鼠标",
                                         "显示器", "音箱", "路由器", "充电宝", "平板", "手表"};
constexpr int kDepth = 3;
constexpr int kRounds = 5;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void removeLibrary(const fs::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file.string() + suffix));
}

// Keywords per second of quorvane-batch into a new library.
double batchRate(const std::string& host, const fs::path& library, const fs::path& folder) {
  removeLibrary(library);
  const fs::path errors = folder / "stderr.txt";
  std::vector<std::string> args = {QUORVANE_BATCH, "--host", host, "--pause", "0", "-d", std::to_string(kDepth),
                                   "-q", "--library", library.string()};
  args.insert(args.end(), kSeeds.begin(), kSeeds.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const auto start = Clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  unsigned long keywords = 0;
  if (std::FILE* summary = std::fopen(errors.c_str(), "r")) {
    char line[512] = {};
    if (std::fgets(line, sizeof line, summary) != nullptr) {
      std::string text(line);
      text.erase(std::remove(text.begin(), text.end(), ','), text.end());
      std::sscanf(text.c_str(), "quorvane-batch: %lu keywords", &keywords);
    }
    std::fclose(summary);
  }
  return static_cast<double>(keywords) / seconds;
}

// Keywords per second of the window's mining job into a new library; the
// progress notices it sent come back in `notices`.
double windowRate(const std::string& host, const fs::path& library, std::uint64_t& notices) {
  removeLibrary(library);
  (void)quorvane::library::openLibrary(library, quorvane::library::OpenMode::CreateIfMissing, "write");
  std::atomic<std::uint64_t> notified{0};
  MiningSettings settings;
  settings.seeds = kSeeds;
  settings.depth = kDepth;
  settings.pauseMs = 0;
  settings.host = host;
  const auto start = Clock::now();
  MiningJob job(library, settings, [&] { ++notified; });
  while (!job.progress().finished) std::this_thread::sleep_for(std::chrono::milliseconds{5});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  notices = notified.load();
  return static_cast<double>(job.progress().keywords) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  quorvane::bench::DemoService service;
  if (service.host().empty()) {
    std::fprintf(stderr, "the demo service did not start\n");
    return 1;
  }
  std::vector<double> window;
  std::vector<double> batch;
  std::vector<double> ratios;
  std::uint64_t notices = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double byWindow = windowRate(service.host(), folder / "mining_job_bench.db", notices);
    const double byBatch = batchRate(service.host(), folder / "mining_job_bench_batch.db", folder);
    window.push_back(byWindow);
    batch.push_back(byBatch);
    ratios.push_back(byWindow / byBatch);
    std::printf("round %d: window %.0f keywords/s, quorvane-batch %.0f keywords/s\n", round + 1, byWindow, byBatch);
  }
  std::printf("window        median %8.0f keywords/s\n", median(window));
  std::printf("batch         median %8.0f keywords/s\n", median(batch));
  std::printf("window/batch  median %8.2f (rounds %d), progress notices in the last run: %llu\n", median(ratios),
              kRounds, static_cast<unsigned long long>(notices));
  removeLibrary(folder / "mining_job_bench.db");
  removeLibrary(folder / "mining_job_bench_batch.db");
  fs::remove(folder / "stderr.txt");
  return 0;
}
