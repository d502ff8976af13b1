/*
 * Starts the quorvane-library program with posix_spawn, waits for it with wait4 and turns the
 * kernel's usage record into wall seconds, CPU seconds and peak MiB. inChildProcess runs other
 * work in a forked child. Both end the timing program with status 1 when the child fails, so
 * callers only ever get figures from runs that succeeded.
 */
#include "bench/library/program_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The spawned program inherits this process's environment through this pointer.
extern char** environ;

namespace quorvane::bench {
namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

RunFigures runLibraryProgram(const std::vector<std::string>& arguments, bool quiet) {
  std::vector<std::string> args = {QUORVANE_LIBRARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until posix_spawn
  // returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", QUORVANE_LIBRARY);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // wait4 fills usage with the figures of this one child alone, so other children or this process
  // add nothing to them.
  wait4(pid, &status, 0, &usage);
  RunFigures figures;
  figures.seconds = secondsSince(start);
  figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // On Linux ru_maxrss counts kibibytes, so 204800 gives 200 MiB.
  figures.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quorvane-library failed (status %d)\n", status);
    std::exit(1);
  }
  return figures;
}

void inChildProcess(const std::function<void()>& work, const char* what) {
  std::fflush(nullptr);  // or the child would write what is buffered once more
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A failed fork leaves child below zero; it is reported here as a failure of `what`.
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
}

}  // namespace quorvane::bench
