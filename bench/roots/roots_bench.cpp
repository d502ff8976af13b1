// Roots and groups on synthetic libraries of real-looking keywords (brand,
// product, modifier, attribute: 华为蓝牙耳机 哪个好 降噪, iphone15手机壳2026款):
//
//   dictionary load       building the segmenter from the compiled-in words
//   segmentation          keywords per second, normalising and segmenting
//                         1,000,000 keywords, beside normalising alone
//   groups, end to end    at 100,000 and 1,000,000 keywords, each in a fresh
//                         process of its own: the segmenter, every keyword
//                         added, the roots listed, the groups formed and every
//                         group row (group,keyword,total,today,roots)
//                         formatted; wall time and the child's peak memory,
//                         and memory per keyword at each size; the CPU time
//                         beside the wall time, as the machine is shared
//
// Run a Release build:  build/release/bench/roots/roots_bench

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "bench/roots/synthetic_keywords.h"
#include "library/roots/dictionary_segmenter.h"
#include "library/roots/root_index.h"
#include "library/roots/word_dictionary.h"
#include "library/roots/word_list.h"
#include "text/keyword_key.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using quorvane::bench::Keyword;
using quorvane::bench::syntheticKeyword;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct GroupsRun {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKiB = 0;
  std::size_t groups = 0;
  std::size_t roots = 0;
};

// groups end to end over `count` keywords, in this process.
GroupsRun groupsHere(std::uint64_t count) {
  const auto start = Clock::now();
  const quorvane::roots::DictionarySegmenter segmenter(quorvane::roots::WordDictionary::builtIn());
  const quorvane::roots::StopRoots stopRoots = quorvane::roots::StopRoots::defaults();
  quorvane::roots::RootIndex index(segmenter, stopRoots);
  for (std::uint64_t i = 0; i < count; ++i) {
    const Keyword k = syntheticKeyword(i);
    index.add(k.text, k.total, k.today);
  }
  const std::vector<quorvane::roots::RootRow> roots = quorvane::roots::listRoots(index);
  const std::vector<quorvane::roots::Group> groups = quorvane::roots::groupKeywords(index);
  std::size_t bytes = 0;
  std::string row;
  for (const quorvane::roots::Group& group : groups) {
    for (const quorvane::roots::KeywordIndex k : group.keywords) {
      row.assign(group.name).append(",").append(index.keyword(k)).append(",");
      row.append(std::to_string(index.total(k))).append(",").append(std::to_string(index.today(k)));
      row.append(",").append(index.rootsText(k)).append("\n");
      bytes += row.size();
    }
  }
  GroupsRun run;
  run.seconds = secondsSince(start);
  // The peak of this process's own memory: a spawned child's rusage carries
  // the parent's peak over the exec.
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmHWM: %ld kB", &run.peakKiB) == 1) break;
    }
    std::fclose(status);
  }
  run.groups = groups.size();
  run.roots = bytes > 0 ? roots.size() : 0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return run;
}

// The same in a fresh copy of this program, so that the peak memory is that
// of the run alone.
GroupsRun groupsInChild(const char* self, std::uint64_t count) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string path = self;
  std::string flag = "--groups";
  std::string size = std::to_string(count);
  char* argv[] = {path.data(), flag.data(), size.data(), nullptr};
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  GroupsRun run;
  std::string answer;
  char buffer[256];
  for (ssize_t n = 0; (n = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  if (!started) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  std::sscanf(answer.c_str(), "%lf %zu %zu %ld %lf", &run.seconds, &run.groups, &run.roots, &run.peakKiB,
              &run.cpuSeconds);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--groups") == 0) {
    const GroupsRun run = groupsHere(std::strtoull(argv[2], nullptr, 10));
    std::printf("%f %zu %zu %ld %f\n", run.seconds, run.groups, run.roots, run.peakKiB, run.cpuSeconds);
    return 0;
  }
  constexpr std::uint64_t kSegmented = 1'000'000;

  std::vector<double> loads;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    const quorvane::roots::WordDictionary dictionary = quorvane::roots::WordDictionary::builtIn();
    loads.push_back(secondsSince(start));
    if (dictionary.size() == 0) return 1;
  }
  std::printf("dictionary load: %.1f ms (median of 5)\n", median(loads) * 1000);

  std::vector<Keyword> keywords;
  keywords.reserve(kSegmented);
  for (std::uint64_t i = 0; i < kSegmented; ++i) keywords.push_back(syntheticKeyword(i));

  const quorvane::roots::DictionarySegmenter segmenter(quorvane::roots::WordDictionary::builtIn());
  // CPU time as well as wall time: on a shared machine the wall time says
  // more about the neighbours than about the code.
  std::vector<double> normaliseOnly;
  std::vector<double> segmenting;
  std::vector<double> segmentingCpu;
  std::size_t words = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    std::size_t bytes = 0;
    for (const Keyword& k : keywords) bytes += quorvane::text::normaliseKeyword(k.text).size();
    normaliseOnly.push_back(secondsSince(start));
    start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    words = 0;
    for (const Keyword& k : keywords) words += segmenter.segment(quorvane::text::normaliseKeyword(k.text)).size();
    segmentingCpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    segmenting.push_back(secondsSince(start));
    if (bytes == 0) return 1;
  }
  const double count = static_cast<double>(kSegmented);
  std::printf("segmentation: %.0f keywords/s (%.0f per CPU second) over %llu keywords (%.2f words each); "
              "normalising alone %.0f keywords/s, segmenting costs %.1fx normalising\n",
              count / median(segmenting), count / median(segmentingCpu), static_cast<unsigned long long>(kSegmented),
              static_cast<double>(words) / count, count / median(normaliseOnly),
              median(segmenting) / median(normaliseOnly));
  keywords.clear();
  keywords.shrink_to_fit();

  std::printf("groups end to end (child process each):\n");
  GroupsRun runs[2];
  const std::uint64_t sizes[2] = {100'000, 1'000'000};
  for (int s = 0; s < 2; ++s) {
    runs[s] = groupsInChild(argv[0], sizes[s]);
    std::printf("  %8llu keywords: %6.2f s (CPU %.2f s), peak %7.1f MiB (%.0f bytes/keyword), %zu roots listed, %zu groups\n",
                static_cast<unsigned long long>(sizes[s]), runs[s].seconds, runs[s].cpuSeconds, static_cast<double>(runs[s].peakKiB) / 1024,
                static_cast<double>(runs[s].peakKiB) * 1024 / static_cast<double>(sizes[s]), runs[s].roots,
                runs[s].groups);
  }
  const double growth = static_cast<double>(runs[1].peakKiB - runs[0].peakKiB) * 1024 /
                        static_cast<double>(sizes[1] - sizes[0]);
  std::printf("  memory growth from 100,000 to 1,000,000: %.0f bytes per added keyword; time ratio %.1fx for 10x "
              "keywords\n",
              growth, runs[1].seconds / runs[0].seconds);
  return 0;
}
