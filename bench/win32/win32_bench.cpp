// Figures of the Windows program, run under Wine: the size of quorvane.exe
// and of the package, the start-up to the first shown window against a bare
// window built the same way, the processor time of pumpDelay(100), and the
// Query's time to a.txt with large answers.
// A timing program, not a Google Benchmark: each figure is a median over
// repeated runs, printed with its baseline from the same run.
//
//   win32_bench.exe                 every figure
//   win32_bench.exe startup [OTHER] sizes and start-up; OTHER, the path of
//                                   another build's quorvane.exe (an earlier
//                                   one, say), is started in turn with them
//   win32_bench.exe parts           start-up of the bare window with each
//                                   piece of work the program could do
//                                   before it shows (what start-up costs)
//   win32_bench.exe pump            pumpDelay(100)
//   win32_bench.exe query [RUNS [MOST]]
//                                   the Query with answers of 1,000, 3,000
//                                   and 10,000 words (RUNS each, default 5;
//                                   none of more than MOST words)
//   win32_bench.exe long-line       a word with no blank in the results box

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/keyword_service.h"
#include "tests/support/keyword_server.h"
#include "win32/main_window.h"
#include "win32/program.h"
#include "win32/widget_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStarts = 21;
constexpr int kWaits = 20;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A path of the build, as Wine sees it.
std::filesystem::path hostPath(const char* path) {
  std::wstring wide = quorvane::utf8ToWide(path);
  if (!wide.empty() && wide.front() == L'/') wide = L"Z:" + wide;
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

void printSize(const char* what, const std::filesystem::path& path) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) {
    std::printf("%-36s not built\n", what);
  } else {
    std::printf("%-36s %10.0f KiB\n", what, static_cast<double>(bytes) / 1024.0);
  }
}

double processCpuMs(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  const auto ticks = [](FILETIME time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10'000.0;
}

struct StartUp {
  double wallMs = -1;  // negative when the window did not show
  double cpuMs = -1;   // the program's own processor time until then
};

// The time from starting `program` with `arguments` until its window of
// `windowClass` shows; the program is then closed.
StartUp startUp(const std::filesystem::path& program, const wchar_t* windowClass, std::wstring_view arguments = {}) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  if (!arguments.empty()) commandLine += L" " + std::wstring(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const Clock::time_point start = Clock::now();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      program.parent_path().c_str(), &startup, &process)) {
    return {};
  }
  HWND shown = nullptr;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    shown = FindWindowW(windowClass, nullptr);
    if (shown != nullptr && IsWindowVisible(shown)) break;
    shown = nullptr;
    Sleep(1);
  }
  StartUp result{msSince(start), processCpuMs(process.hProcess)};
  if (shown != nullptr) PostMessageW(shown, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10'000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return shown != nullptr ? result : StartUp{};
}

// A window of this process, shown while programs are started: under Wine the
// desktop process (explorer.exe) ends a while after the last window has
// gone, and a program that shows the first window again waits for a new one
// to start. On Windows the desktop is always there.
class DesktopKeeper {
 public:
  DesktopKeeper()
      : m_hwnd(CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr)) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  ~DesktopKeeper() {
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
  }
  DesktopKeeper(const DesktopKeeper&) = delete;
  DesktopKeeper& operator=(const DesktopKeeper&) = delete;

 private:
  HWND m_hwnd;
};

double lowest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Several starts: the median and the fastest wall time, and the median
// processor time.
struct StartUps {
  std::vector<double> wall;
  std::vector<double> cpu;
  void add(StartUp one) {
    wall.push_back(one.wallMs);
    cpu.push_back(one.cpuMs);
  }
};

void printStartUps(const char* what, const StartUps& program, const StartUps& bare) {
  std::printf("  %-34s %6.0f ms (%4.0f ms); CPU %4.0f ms;  ratio %4.2f (%4.2f); CPU %4.2f\n", what,
              median(program.wall), lowest(program.wall), median(program.cpu), median(program.wall) / median(bare.wall),
              lowest(program.wall) / lowest(bare.wall), median(program.cpu) / median(bare.cpu));
}

void measureStartUp(const char* other) {
  printSize("quorvane.exe", hostPath(QUORVANE_PROGRAM));
  printSize("quorvane-windows-x64.zip", hostPath(QUORVANE_PACKAGE));
  const DesktopKeeper desktop;
  StartUps program;
  StartUps bare;
  StartUps otherProgram;
  for (int i = 0; i < kStarts; ++i) {
    // Alternated, so that a slow spell of the machine touches each alike.
    bare.add(startUp(hostPath(QUORVANE_BARE_WINDOW), L"QuorvaneBareWindow"));
    program.add(startUp(hostPath(QUORVANE_PROGRAM), L"QuorvaneMainWindow"));
    if (other != nullptr) otherProgram.add(startUp(hostPath(other), L"QuorvaneMainWindow"));
  }
  std::printf("start-up to the shown window, %d starts each: median (fastest) wall time; median CPU time; "
              "ratios to the bare window\n",
              kStarts);
  printStartUps("quorvane", program, bare);
  if (other != nullptr) printStartUps(other, otherProgram, bare);
  printStartUps("bare Win32 window (baseline)", bare, bare);
}

// The bare window doing, before it shows, one piece of the work that the
// program's start-up did or could do: what each piece adds.
void measureStartUpParts() {
  const std::filesystem::path bareWindow = hostPath(QUORVANE_BARE_WINDOW);
  const std::wstring_view parts[] = {L"", L"chinese", L"comctl32", L"ole32", L"shell32", L"winhttp",
                                     L"comctl32 ole32 shell32 winhttp", L"chinese comctl32"};
  const DesktopKeeper desktop;
  std::vector<StartUps> times(std::size(parts) + 1);
  for (int i = 0; i < kStarts; ++i) {
    for (std::size_t part = 0; part < std::size(parts); ++part) {
      times[part].add(startUp(bareWindow, L"QuorvaneBareWindow", parts[part]));
    }
    times.back().add(startUp(hostPath(QUORVANE_PROGRAM), L"QuorvaneMainWindow"));
  }
  std::printf("start-up to the shown window, %d starts each: median wall time, CPU time, and each against the "
              "bare window\n", kStarts);
  const double bareMs = median(times[0].wall);
  const double bareCpu = median(times[0].cpu);
  for (std::size_t part = 0; part < times.size(); ++part) {
    const std::string name = part == std::size(parts) ? std::string("quorvane")
                             : part == 0              ? std::string("bare window")
                                                      : "bare window + " + quorvane::wideToUtf8(parts[part]);
    const double ms = median(times[part].wall);
    const double cpu = median(times[part].cpu);
    std::printf("  %-46s %5.0f ms %+5.0f ms (%.2f)  CPU %4.0f ms %+4.0f ms (%.2f)\n", name.c_str(), ms, ms - bareMs,
                ms / bareMs, cpu, cpu - bareCpu, cpu / bareCpu);
  }
}

double threadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](FILETIME time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10'000.0;
}

// Processor and wall time of one pumpDelay(100) on a shown main window.
void measurePumpDelay() {
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  quorvane::MainWindow window(GetModuleHandleW(nullptr), directory);
  window.showCentred();
  (void)window.pumpDelay(200);  // let the window settle
  std::vector<double> cpu;
  std::vector<double> wall;
  for (int i = 0; i < kWaits; ++i) {
    const double cpuBefore = threadCpuMs();
    const Clock::time_point start = Clock::now();
    (void)window.pumpDelay(100);
    wall.push_back(msSince(start));
    cpu.push_back(threadCpuMs() - cpuBefore);
  }
  double total = 0;
  for (double each : cpu) total += each;
  std::printf("%-36s %10.2f ms CPU (mean of %d; median %.2f ms; wall %.1f ms)\n", "pumpDelay(100)",
              total / kWaits, kWaits, median(cpu), median(wall));
  // The clock's own check: a wait that spins for 100 ms must read as such.
  const double cpuBefore = threadCpuMs();
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(100)) {
  }
  std::printf("%-36s %10.2f ms CPU\n", "  spinning 100 ms (baseline)", threadCpuMs() - cpuBefore);
}

// The main window, noting when a Query has written a.txt: the keyword-table
// stage processes events first right after it.
class TimedWindow : public quorvane::MainWindow {
 public:
  using MainWindow::MainWindow;

  [[nodiscard]] bool processEvents() override {
    if (!scratchFileWritten) scratchFileWritten = Clock::now();
    return MainWindow::processEvents();
  }

  std::optional<Clock::time_point> scratchFileWritten;
};

// Answers of `count` words, "关键词0" and on, the same as the Linux
// program's benchmark asks for (bench/qt/app_bench.cpp).
std::vector<std::string> answerWords(int count) {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) words.push_back("关键词" + std::to_string(i));
  return words;
}

void measureQuery(int runs, int mostWords) {
  constexpr double kPrescribedWaits = 300.0;
  quorvane::testing::KeywordServer service;
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / L"quorvane-win32-bench";
  std::filesystem::create_directories(directory);
  TimedWindow window(GetModuleHandleW(nullptr), directory);
  window.showCentred();
  (void)window.pumpDelay(200);
  std::printf("Query, time to a.txt (median of %d; the Query waits 300 ms before it), and to the filled list:\n",
              runs);
  double firstMs = 0;
  for (const int words : {1'000, 3'000, 10'000}) {
    if (words > mostWords) break;
    const std::vector<std::string> answer = answerWords(words);
    service.setWords([&](const std::string&) { return answer; });
    std::vector<double> toFile;
    std::vector<double> toList;
    for (int run = 0; run < runs; ++run) {
      window.scratchFileWritten.reset();
      const Clock::time_point start = Clock::now();
      SendMessageW(window.按钮1.hwnd(), BM_CLICK, 0, 0);
      toList.push_back(msSince(start));
      toFile.push_back(window.scratchFileWritten
                           ? std::chrono::duration<double, std::milli>(*window.scratchFileWritten - start).count()
                           : -1);
    }
    const bool filled = window.rowCount() == words;
    const double ms = median(toFile);
    if (words == 1'000) firstMs = ms;
    std::printf("  %6d words: %9.0f ms to a.txt (%8.0f ms beyond the waits), %9.0f ms to the list%s; "
                "÷ 1,000 words: %.2f\n",
                words, ms, ms - kPrescribedWaits, median(toList), filled ? "" : " (NOT FILLED)", ms / firstMs);
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

// A word of `length` characters with no blank ("长尾" over and over) set as
// the whole text of the results box, which wraps its lines: straight into
// the control, and as the window shows it, in pieces.
void measureLongLine() {
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  quorvane::MainWindow window(GetModuleHandleW(nullptr), directory);
  window.showCentred();
  (void)window.pumpDelay(200);
  const auto word = [](std::size_t length) {
    std::wstring text;
    while (text.size() < length) text += L"长尾";
    text.resize(length);
    return text;
  };
  std::printf("A word with no blank set into the results box (median of 3):\n");
  for (const std::size_t length : {2'500, 5'000, 10'000, 20'000}) {
    const std::wstring text = word(length);
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
      window.编辑框2.setText(L"");
      const Clock::time_point start = Clock::now();
      window.编辑框2.setText(text);
      times.push_back(msSince(start));
    }
    std::printf("  %7zu characters, one line:  %9.1f ms\n", length, median(times));
  }
  for (const std::size_t length : {10'000, 100'000, 1'000'000}) {
    const std::string gbkWord = quorvane::toCommandText(word(length));
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
      window.setBoxText(quorvane::EditBox::Results, "");
      const Clock::time_point start = Clock::now();
      window.setBoxText(quorvane::EditBox::Results, gbkWord);
      times.push_back(msSince(start));
    }
    std::printf("  %7zu characters, in pieces: %9.1f ms\n", length, median(times));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string_view only = argc > 1 ? argv[1] : "";
  const auto wanted = [&](std::string_view name) { return only.empty() || only == name; };
  quorvane::initialiseWindowing();
  if (wanted("startup")) measureStartUp(only == "startup" && argc > 2 ? argv[2] : nullptr);
  if (only == "parts") measureStartUpParts();
  if (wanted("pump")) measurePumpDelay();
  if (wanted("long-line")) measureLongLine();
  if (wanted("query")) {
    measureQuery(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, argc > 3 ? std::atoi(argv[3]) : 10'000);
  }
  return 0;
}
