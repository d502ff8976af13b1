#pragma once

// The whole of quorvane-library behind its main(). Gives the process's exit
// code: 0 done, 1 bad input, a file that is not a keyword library, or a
// failed read or write; 130 stopped by Ctrl-C or SIGTERM.

namespace quorvane::library {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitStopped = 130;

[[nodiscard]] int runLibrary(int argc, char** argv);

}  // namespace quorvane::library
