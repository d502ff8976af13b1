// quorvane-batch against the demo service held back and limited as a real
// service is, all figures from one sitting:
//
//   jobs          keywords per second with answers held back 50 ms
//                 (--delay 50), --pause 0, for --jobs 1, 2, 4, 8 and 16;
//                 medians of rounds, and the median of the rounds' ratios of
//                 --jobs 8 to --jobs 1 (goal >= 6)
//   rate limit    a service that refuses beyond 20 requests a second
//                 (--limit 20, --delay 50), --jobs 16: the answered requests
//                 a second over the whole run (goal >= 18) and the share of
//                 requests refused (goal <= 2 %)
//   keep-alive    --delay 0, --jobs 1: requests a second and the program's CPU
//                 per request (beyond a run's start) with kept-alive
//                 connections and with a new connection per request, as the
//                 window makes them; medians of rounds and their ratios
//
// Run a Release build:  build/release/bench/batch/bulk_mining_bench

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

// Passed to posix_spawn so the children inherit this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// For an even count this picks the upper middle value; with 4 values, index 2 is the third
// smallest. The copy leaves the caller's order intact.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Seeds 关键词1, 关键词2, ...: each gives a dozen words of its own.
std::vector<std::string> seeds(int count) {
  std::vector<std::string> made;
  // Numbering starts at 1, so seeds(3) gives three distinct keywords ending in 1, 2 and 3.
  for (int i = 1; i <= count; ++i) made.push_back("关键词" + std::to_string(i));
  return made;
}

// Runs the demo service with extra options as a child, learns its host from its first stdout line,
// and exits the whole program if no host is announced; the child is stopped on destruction.
class DemoService {
 public:
  explicit DemoService(std::vector<std::string> options) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes into the pipe so that its announcement can be read here.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child closes its own copy of the read end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Port 0 lets the service take a free port, which it then announces.
    std::vector<std::string> args = {QUORVANE_DEMO_SERVICE, "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read sees end-of-file if the child exits without writing
    // a line.
    close(fds[1]);
    std::string line;
    char c = 0;
    pollfd pfd{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10'000) > 0 && read(fds[0], &c, 1) == 1) line += c;
    close(fds[0]);
    const std::string prefix = "listening on ";
    if (line.rfind(prefix, 0) == 0) m_host = line.substr(prefix.size(), line.find('\n') - prefix.size());
    // An empty host also covers a failed spawn, since the pipe then yields no line.
    if (m_host.empty()) {
      std::fprintf(stderr, "the demo service did not start\n");
      std::exit(1);
    }
  }
  // SIGTERM followed by waitpid reaps the child, so no zombie is left behind.
  ~DemoService() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Copying is deleted so that only one object signals and waits for the child.
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  [[nodiscard]] const std::string& host() const { return m_host; }

 private:
  pid_t m_pid = -1;
  std::string m_host;
};

// refused stays 0 when the run prints no refusal line.
struct RunFigures {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double keywords = 0;
  double requests = 0;
  double refused = 0;
};

// One run into a fresh file; figures from wait4 and from its last lines
// ("the service refused N requests ...", "N keywords, M requests, ...").
RunFigures runBatch(const std::string& host, const std::vector<std::string>& options,
                    const std::vector<std::string>& seedList, const fs::path& folder) {
  // Every run writes the same path, so the previous output is removed first.
  const fs::path output = folder / "out.csv";
  const fs::path errors = folder / "stderr.txt";
  fs::remove(output);
  std::vector<std::string> args = {QUORVANE_BATCH, "--host", host, "--pause", "0", "-q", "-o", output.string()};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), seedList.begin(), seedList.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stderr goes to a truncated file, which is read back once the child has exited.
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
  // wait4 returns the child's own resource use, which supplies the CPU figures below.
  wait4(pid, &status, 0, &usage);
  const auto wall = std::chrono::steady_clock::now() - start;
  // Any failed run ends the whole benchmark with status 1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quorvane-batch failed (status %d)\n", status);
    std::exit(1);
  }

  RunFigures figures;
  figures.wallSeconds = std::chrono::duration<double>(wall).count();
  figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::FILE* said = std::fopen(errors.c_str(), "r");
  char line[512] = {};
  // Reads every line, with later matches overwriting earlier ones; commas are removed so "1,234"
  // parses as 1234.
  while (said != nullptr && std::fgets(line, sizeof line, said) != nullptr) {
    std::string text(line);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());  // thousands separators
    unsigned long first = 0;
    unsigned long second = 0;
    // sscanf's return value counts matched fields, so a line counts only when it fits its pattern
    // completely.
    if (std::sscanf(text.c_str(), "quorvane-batch: the service refused %lu", &first) == 1) {
      figures.refused = static_cast<double>(first);
    } else if (std::sscanf(text.c_str(), "quorvane-batch: %lu keywords %lu requests", &first, &second) == 2) {
      figures.keywords = static_cast<double>(first);
      figures.requests = static_cast<double>(second);
    }
  }
  if (said != nullptr) std::fclose(said);
  return figures;
}

}  // namespace

int main() {
  // The process id in the folder name keeps concurrent runs apart.
  const fs::path folder = fs::temp_directory_path() / ("quorvane-bulk-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  bool met = true;

  {
    // Answers held back 50 ms make the time spent waiting dominate, so more jobs can overlap that
    // waiting.
    DemoService service({"--delay", "50"});
    const std::vector<std::string> seedList = seeds(20);
    const int jobs[] = {1, 2, 4, 8, 16};
    std::vector<double> rates[5];
    std::vector<double> ratios;
    constexpr int kRounds = 3;
    double keywords = 0;
    double requests = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (int j = 0; j < 5; ++j) {
        const RunFigures f = runBatch(service.host(), {"-d", "2", "-j", std::to_string(jobs[j])}, seedList, folder);
        rates[j].push_back(f.keywords / f.wallSeconds);
        // Only the last run's counts are kept, for the heading line.
        keywords = f.keywords;
        requests = f.requests;
      }
      // The ratio is taken within each round; index 3 is --jobs 8 and index 0 is --jobs 1.
      ratios.push_back(rates[3].back() / rates[0].back());
    }
    std::printf("demo service --delay 50, --pause 0, depth 2, %zu seeds: %.0f keywords, %.0f requests a run; "
                "medians of %d rounds\n",
                seedList.size(), keywords, requests, kRounds);
    for (int j = 0; j < 5; ++j) {
      std::printf("  --jobs %-2d  %7.0f keywords/s  (%.1f x --jobs 1)\n", jobs[j], median(rates[j]),
                  median(rates[j]) / median(rates[0]));
    }
    const double ratio = median(ratios);
    std::printf("  --jobs 8 against --jobs 1, median of the rounds' ratios: %.1f (goal >= 6)\n", ratio);
    // Only this goal and the rate-limit goal decide the exit status; the keep-alive figures are
    // only printed.
    met = met && ratio >= 6;
  }

  {
    constexpr double kLimit = 20;
    DemoService service({"--delay", "50", "--limit", "20"});
    const std::vector<std::string> seedList = seeds(100);
    const RunFigures f = runBatch(service.host(), {"-d", "2", "-j", "16"}, seedList, folder);
    // Refused requests are included in requests, so subtracting them leaves the answered ones.
    const double answered = f.requests - f.refused;
    const double rate = answered / f.wallSeconds;
    const double refusedShare = f.refused / f.requests;
    std::printf("demo service --limit 20 --delay 50, --jobs 16, depth 2, %zu seeds: %.0f requests in %.1f s, "
                "%.0f refused\n",
                seedList.size(), f.requests, f.wallSeconds, f.refused);
    std::printf("  answered %.1f requests/s = %.2f x the limit (goal >= 0.9); refused %.1f %% (goal <= 2 %%)\n", rate,
                rate / kLimit, refusedShare * 100);
    // With a limit of 20, this needs at least 18 answered requests a second and at most 2 %
    // refused.
    met = met && rate >= 0.9 * kLimit && refusedShare <= 0.02;
  }

  {
    DemoService service({});
    const std::vector<std::string> seedList = seeds(30);
    constexpr int kRounds = 7;
    std::vector<double> startCpu;
    std::vector<double> rates[2];
    std::vector<double> cpu[2];
    std::vector<double> rateRatios;
    std::vector<double> cpuRatios;
    double requests = 0;
    for (int round = 0; round < kRounds; ++round) {
      // A run's start: the seeds alone, no request.
      startCpu.push_back(runBatch(service.host(), {"-d", "0"}, seedList, folder).cpuSeconds);
      const RunFigures kept = runBatch(service.host(), {"-d", "2"}, seedList, folder);
      const RunFigures fresh = runBatch(service.host(), {"-d", "2", "--new-connections"}, seedList, folder);
      requests = kept.requests;
      for (int k = 0; k < 2; ++k) {
        const RunFigures& f = k == 0 ? kept : fresh;
        rates[k].push_back(f.requests / f.wallSeconds);
        // For example, 0.5 s of CPU minus a 0.1 s start, over 4,000 requests, gives 100 us per
        // request.
        cpu[k].push_back((f.cpuSeconds - startCpu.back()) / f.requests);
      }
      // A rate ratio above 1 means kept-alive connections were faster; a CPU ratio below 1 means
      // they were cheaper.
      rateRatios.push_back(rates[0].back() / rates[1].back());
      cpuRatios.push_back(cpu[0].back() / cpu[1].back());
    }
    std::printf("demo service --delay 0, --jobs 1, depth 2, %zu seeds: %.0f requests a run; medians of %d rounds\n",
                seedList.size(), requests, kRounds);
    std::printf("  kept-alive connections:      %6.0f requests/s, %5.1f us CPU per request\n", median(rates[0]),
                median(cpu[0]) * 1e6);
    std::printf("  a new connection per request: %6.0f requests/s, %5.1f us CPU per request\n", median(rates[1]),
                median(cpu[1]) * 1e6);
    std::printf("  kept-alive against new, median of the rounds' ratios: requests/s %.2f, CPU per request %.2f\n",
                median(rateRatios), median(cpuRatios));
  }

  fs::remove_all(folder);
  // Returns 0 only when both goals were met.
  return met ? 0 : 1;
}
