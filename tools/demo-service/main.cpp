// quorvane-demo-service: a local stand-in for the keyword service, so the tool
// can be run and tested offline. It answers the two endpoints the tool asks
// on 127.0.0.1 only.
//
//   quorvane-demo-service [--port N]    (default 8765; 0 picks a free port)
//   quorvane-demo-service --version
//
// Once it listens it prints "listening on 127.0.0.1:<port>" to stdout, which
// scripts and tests wait for. Every request line goes to stderr. SIGINT and
// SIGTERM (Ctrl+C, Ctrl+Break or closing the console on Windows) stop it
// cleanly.

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "quorvane/version.h"
#include "service/keyword_service.h"
#include "tools/demo-service/demo_answers.h"
#include "tools/demo-service/demo_server.h"

namespace {

constexpr int kDefaultPort = 8765;
constexpr auto kHost = "127.0.0.1";
constexpr auto kJson = "application/json; charset=utf-8";

void printUsage(std::FILE* to) {
  std::fputs("usage: quorvane-demo-service [--port N]\n"
             "Serves made-up keyword answers in the keyword service's form on 127.0.0.1, so that\n"
             "Quorvane can be tried and tested offline.\n"
             "\n"
             "  --port N     listen on port N (default 8765; 0 picks a free port)\n"
             "  --help       show this help\n"
             "  --version    show the version\n"
             "\n"
             "Once it listens it prints \"listening on 127.0.0.1:PORT\"; every request line goes to\n"
             "standard error. Stop it with Ctrl+C or SIGTERM.\n",
             to);
}

// The port from the command line, or -1 after printing why not.
[[nodiscard]] int parsePort(int argc, char** argv) {
  int port = kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printUsage(stdout);
      std::exit(0);
    }
    if (arg == "--version") {
      std::printf("quorvane-demo-service %.*s\n", static_cast<int>(quorvane::kVersion.size()),
                  quorvane::kVersion.data());
      std::exit(0);
    }
    if (arg != "--port" || i + 1 == argc) {
      printUsage(stderr);
      return -1;
    }
    const std::string_view value = argv[++i];
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (ec != std::errc{} || end != value.data() + value.size() || port < 0 || port > 65535) {
      std::fprintf(stderr, "quorvane-demo-service: not a port: %s\n", argv[i]);
      return -1;
    }
  }
  return port;
}

quorvane::demo::DemoResponse answer(const quorvane::demo::DemoRequest& request) {
  const std::string word = quorvane::demo::queryValue(request.target, "word");
  using quorvane::kRecommendedWordsPath;
  using quorvane::kVolumeStatsPath;
  if (request.path == kRecommendedWordsPath) return {200, kJson, quorvane::demo::recommendedWordsAnswer(word)};
  if (request.path == kVolumeStatsPath) return {200, kJson, quorvane::demo::volumeStatsAnswer(word)};
  return {404, "text/plain; charset=utf-8", "not found\n"};
}

#ifdef _WIN32
// The console's control handler runs on a thread of its own; it only asks the
// server to stop, which is safe from any thread.
quorvane::demo::DemoServer* g_stoppable = nullptr;

BOOL WINAPI onConsoleControl(DWORD) {
  if (g_stoppable != nullptr) g_stoppable->stop();
  return TRUE;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const int port = parsePort(argc, argv);
  if (port < 0) return 2;

#ifndef _WIN32
  // Block the stop signals before any thread exists, so that every thread the
  // server starts inherits the mask and only the waiter below receives them;
  // stop() then runs on an ordinary thread rather than in a signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A shell starts background jobs with SIGINT ignored, and an ignored signal
  // never reaches sigwait; take the default back so Ctrl+C and kill -INT work.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
#endif

  quorvane::demo::DemoServer server(answer);
  const auto bound = server.bind(static_cast<std::uint16_t>(port));
  if (!bound) {
    std::fprintf(stderr, "quorvane-demo-service: cannot listen on %s:%d\n", kHost, port);
    return 1;
  }
  std::printf("listening on %s:%u\n", kHost, static_cast<unsigned>(*bound));
  std::fflush(stdout);

#ifdef _WIN32
  g_stoppable = &server;
  ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
  const bool ok = server.run();
  ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
  g_stoppable = nullptr;
#else
  // A stop signal that arrives before run() starts is kept: stop() holds.
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
  });
  const bool ok = server.run();
  // The server may also end on its own; wake the waiter so it can be joined.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
#endif
  return ok ? 0 : 1;
}
