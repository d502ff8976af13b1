// quorvane-demo-service: a local stand-in for the keyword service, so the tool
// can be run and tested offline. It answers the two endpoints the tool asks
// on 127.0.0.1 only.
//
//   quorvane-demo-service [--port N] [--delay MS] [--limit R] [--lang zh|en]
//
// --port: default 8765; 0 picks a free port. --delay holds each answer back
// by MS milliseconds, as a real service's network time does. --limit refuses
// the requests beyond R in any second (the answered ones count), by turns
// with HTTP 429 and with a verification page, as services that limit their
// callers do: for trying how a miner behaves when it is pushed back.
//   quorvane-demo-service --version
//
// Once it listens it prints "listening on 127.0.0.1:<port>" to stdout, which
// scripts and tests wait for: that line stays the same in every language, as
// the request lines do; its help and its errors speak the user's language. Every request line goes to stderr. SIGINT and
// SIGTERM (Ctrl+C, Ctrl+Break or closing the console on Windows) stop it
// cleanly.

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/console.h"
#include "i18n/translate.h"
#include "quorvane/version.h"
#include "service/keyword_service.h"
#include "tools/demo-service/demo_answers.h"
#include "tools/demo-service/demo_server.h"

namespace {

constexpr int kDefaultPort = 8765;
constexpr auto kHost = "127.0.0.1";
constexpr auto kJson = "application/json; charset=utf-8";

constexpr auto kHtml = "text/html; charset=utf-8";

using quorvane::i18n::_;
using quorvane::i18n::_f;

constexpr auto kProgram = "quorvane-demo-service";

void printUsage(quorvane::cli::TextOutput& to) {
  static_cast<void>(to.write(
      _("usage: quorvane-demo-service [--port N] [--delay MS] [--limit R] [--lang zh|en]\n"
        "Serves made-up keyword answers in the keyword service's form on 127.0.0.1, so that\n"
        "Quorvane can be tried and tested offline.\n"
        "\n"
        "  --port N     listen on port N (default 8765; 0 picks a free port)\n"
        "  --delay MS   hold each answer back MS milliseconds, as a real service's network does\n"
        "  --limit R    refuse the requests beyond R in any second, with HTTP 429 and with a\n"
        "               verification page by turns, as services that limit their callers do\n"
        "  --lang L     the language of its help and errors: zh (Chinese) or en (English)\n"
        "  --help       show this help\n"
        "  --version    show the version\n"
        "\n"
        "Once it listens it prints \"listening on 127.0.0.1:PORT\"; every request line goes to\n"
        "standard error. Stop it with Ctrl+C or SIGTERM.\n")));
}

struct Settings {
  int port = kDefaultPort;
  int delayMs = 0;
  int limit = 0;  // 0: none
};

// The settings from the command line, or nothing after printing why not.
[[nodiscard]] std::optional<Settings> parseSettings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printUsage(quorvane::cli::standardOutput());
      std::exit(0);
    }
    // Already used to choose the language; only its value is checked here.
    if (arg == "--lang" || arg.starts_with("--lang=")) {
      const std::string_view value = arg == "--lang" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(7);
      if (!quorvane::i18n::languageOfOption(value)) {
        quorvane::cli::sayLine(kProgram, _f("{0} is neither zh nor en", value));
        return std::nullopt;
      }
      continue;
    }
    if (arg == "--version") {
      std::printf("quorvane-demo-service %.*s\n", static_cast<int>(quorvane::kVersion.size()),
                  quorvane::kVersion.data());
      std::exit(0);
    }
    int* target = arg == "--port"    ? &settings.port
                  : arg == "--delay" ? &settings.delayMs
                  : arg == "--limit" ? &settings.limit
                                     : nullptr;
    if (target == nullptr || i + 1 == argc) {
      printUsage(quorvane::cli::standardError());
      return std::nullopt;
    }
    const int most = arg == "--port" ? 65535 : 1'000'000;
    const std::string_view value = argv[++i];
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), *target);
    if (ec != std::errc{} || end != value.data() + value.size() || *target < 0 || *target > most) {
      quorvane::cli::sayLine(kProgram, _f("{0} takes a number from 0 to {1}, not {2}", argv[i - 1], most, argv[i]));
      return std::nullopt;
    }
  }
  return settings;
}

// Counts the requests answered in the last second and says when one more
// would be too many.
class RateLimit {
 public:
  explicit RateLimit(int perSecond) : m_perSecond(static_cast<std::size_t>(perSecond)) {}

  // Nothing when the request may be answered, else the number of this refusal.
  std::optional<std::size_t> refusal() {
    if (m_perSecond == 0) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_mutex);
    while (!m_answered.empty() && now - m_answered.front() >= std::chrono::seconds{1}) m_answered.pop_front();
    if (m_answered.size() >= m_perSecond) return m_refused++;
    m_answered.push_back(now);
    return std::nullopt;
  }

 private:
  std::size_t m_perSecond;
  std::mutex m_mutex;
  std::deque<std::chrono::steady_clock::time_point> m_answered;
  std::size_t m_refused = 0;
};

quorvane::demo::DemoResponse answer(const quorvane::demo::DemoRequest& request, const Settings& settings,
                                    RateLimit& limit) {
  const std::string word = quorvane::demo::queryValue(request.target, "word");
  using quorvane::kRecommendedWordsPath;
  using quorvane::kVolumeStatsPath;
  if (request.path != kRecommendedWordsPath && request.path != kVolumeStatsPath) {
    return {404, "text/plain; charset=utf-8", "not found\n"};
  }
  if (const auto refused = limit.refusal()) {
    if (*refused % 2 == 0) return {429, kHtml, "<html><body><h1>429 Too Many Requests</h1></body></html>\n"};
    return {200, kHtml,
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>安全验证</title></head>"
            "<body><p>请完成下方验证后继续操作</p></body></html>\n"};
  }
  if (settings.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds{settings.delayMs});
  if (request.path == kRecommendedWordsPath) return {200, kJson, quorvane::demo::recommendedWordsAnswer(word)};
  return {200, kJson, quorvane::demo::volumeStatsAnswer(word)};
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
  quorvane::i18n::useLanguageOf(argc, argv);
  const auto settings = parseSettings(argc, argv);
  if (!settings) return 2;
  const int port = settings->port;
  RateLimit limit(settings->limit);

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

  quorvane::demo::DemoServer server(
      [&](const quorvane::demo::DemoRequest& request) { return answer(request, *settings, limit); });
  const auto bound = server.bind(static_cast<std::uint16_t>(port));
  if (!bound) {
    quorvane::cli::sayLine(kProgram, _f("cannot listen on {0}:{1}", kHost, port));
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
