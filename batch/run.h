#pragma once

// The whole of quorvane-batch behind its main(): options, seeds, output and
// record, the walk, the end. Gives the process's exit code: 0 done, 1 bad
// input or an output that cannot be written, 2 some keywords failed, 3 the
// service refused for longer than --give-up, 4 the library's server was out
// of reach for longer than --give-up, 130 stopped by Ctrl-C or SIGTERM.

namespace quorvane::batch {

inline constexpr int kExitDone = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitSomeFailed = 2;
inline constexpr int kExitRefused = 3;
inline constexpr int kExitServerOutOfReach = 4;
inline constexpr int kExitStopped = 130;

[[nodiscard]] int runBatch(int argc, char** argv);

}  // namespace quorvane::batch
