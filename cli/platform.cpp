#include "cli/platform.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvane::cli {
namespace {

// Set by the signal handler, which may run on any thread (on Windows always
// on a thread of its own); a lock-free atomic is safe to write there.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onStopSignal(int number) {
  g_stopRequested.store(true);
  // Windows' C runtime puts the default action back before it calls a
  // handler, so a second Ctrl-C while the run is stopping would end it before
  // it prints how to resume.
  std::signal(number, onStopSignal);
}

}  // namespace

void installStopHandlers() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
#ifdef _WIN32
  std::signal(SIGBREAK, onStopSignal);
#endif
}

bool stopRequested() { return g_stopRequested.load(); }

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace quorvane::cli
