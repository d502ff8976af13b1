// Start-up to the first shown window: Quorvane against a bare Qt window of
// the same size with a Chinese label, on the X server named by DISPLAY (run
// it under xvfb-run). Each program is started in turn, the time until the X
// server maps its first top-level window is taken, and the program is then
// ended; its peak memory is the child's maximum resident set at that point.
// Prints the medians, the ratio of times and the difference of peak memory.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/release/bench/qt/startup_bench [runs [program]]
//
// `program` replaces the Quorvane just built, to compare another build of it.

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
  double milliseconds;
  long peakKib;
};

struct Subject {
  const char* name;
  const char* path;
  std::vector<Start> starts;
};

bool waitForMap(Display* display, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  const int fd = ConnectionNumber(display);
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return true;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval tick{0, 10'000};
    select(fd + 1, &readable, nullptr, nullptr, &tick);
  }
  return false;
}

bool startOnce(Display* display, Subject& subject) {
  // Events of the previous program's end must not count for this one.
  XSync(display, True);
  char* argv[] = {const_cast<char*>(subject.path), nullptr};
  const auto begun = Clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, subject.path, nullptr, nullptr, argv, environ) != 0) return false;
  const bool shown = waitForMap(display, std::chrono::seconds(30));
  const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
  kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!shown) return false;
  subject.starts.push_back({elapsed, usage.ru_maxrss});
  return true;
}

template <typename Field>
double median(const std::vector<Start>& starts, Field field) {
  std::vector<double> values;
  for (const Start& start : starts) values.push_back(static_cast<double>(field(start)));
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "startup_bench: no X display; run it under xvfb-run\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  const char* program = argc > 2 ? argv[2] : QUORVANE_PROGRAM;
  Subject subjects[] = {{"bare Qt window", QUORVANE_BARE_WINDOW, {}}, {"quorvane", program, {}}};
  // One start of each first, so that both find the font caches warm.
  for (Subject& subject : subjects) {
    if (!startOnce(display, subject)) {
      std::fprintf(stderr, "startup_bench: %s showed no window\n", subject.name);
      return 1;
    }
    subject.starts.clear();
  }
  for (int run = 0; run < runs; ++run) {
    // Alternate the order, so that neither always follows the other.
    for (int i = 0; i < 2; ++i) {
      Subject& subject = subjects[(run + i) % 2];
      if (!startOnce(display, subject)) {
        std::fprintf(stderr, "startup_bench: %s showed no window\n", subject.name);
        return 1;
      }
    }
  }
  XCloseDisplay(display);

  const auto ms = [](const Start& s) { return s.milliseconds; };
  const auto kib = [](const Start& s) { return s.peakKib; };
  for (const Subject& subject : subjects) {
    std::printf("%-16s median start-up %7.1f ms, median peak memory %7.1f MiB (%d runs)\n", subject.name,
                median(subject.starts, ms), median(subject.starts, kib) / 1024.0, runs);
  }
  std::printf("start-up ratio quorvane / bare: %.2f x\n", median(subjects[1].starts, ms) / median(subjects[0].starts, ms));
  std::printf("peak memory quorvane - bare: %+.1f MiB\n",
              (median(subjects[1].starts, kib) - median(subjects[0].starts, kib)) / 1024.0);
  return 0;
}
