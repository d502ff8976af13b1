#pragma once

// What the library's timing programs share: the real quorvane-library run as
// a child process and measured from wait4, and work done in a child process
// of its own. The kernel counts the peak size of the process that starts a
// program into that program's peak (posix_spawn runs in the parent's memory
// until exec), so whatever builds a library to measure must not be the
// process that starts the program.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::bench {

[[nodiscard]] double secondsSince(std::chrono::steady_clock::time_point start);

struct RunFigures {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  double peakMiB = 0;
};

// Runs quorvane-library with these arguments, its standard output (and, when
// `quiet`, its standard error) thrown away. Ends the timing program when the
// run fails.
[[nodiscard]] RunFigures runLibraryProgram(const std::vector<std::string>& arguments, bool quiet);

// Does `work` in a child process and waits for it; ends the timing program,
// naming `what`, when the child fails.
void inChildProcess(const std::function<void()>& work, const char* what);

}  // namespace quorvane::bench
