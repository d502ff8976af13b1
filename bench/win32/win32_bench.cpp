// Figures of the Windows program, run under Wine: the size of quorvane.exe
// and of the package, the start-up to the first shown window against a bare
// window built the same way, and the processor time of pumpDelay(100).
// A timing program, not a Google Benchmark: each figure is a median over
// repeated runs, printed with its baseline from the same run.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/main_window.h"
#include "win32/program.h"
#include "win32/widget_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStarts = 7;
constexpr int kWaits = 20;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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
    std::printf("%-34s not built\n", what);
  } else {
    std::printf("%-34s %10.0f KiB\n", what, static_cast<double>(bytes) / 1024.0);
  }
}

// Milliseconds from starting `program` until its window of `windowClass`
// shows; the program is then closed. Negative when it did not show.
double startUpMs(const std::filesystem::path& program, const wchar_t* windowClass) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const Clock::time_point start = Clock::now();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      program.parent_path().c_str(), &startup, &process)) {
    return -1;
  }
  HWND shown = nullptr;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    shown = FindWindowW(windowClass, nullptr);
    if (shown != nullptr && IsWindowVisible(shown)) break;
    shown = nullptr;
    Sleep(1);
  }
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (shown != nullptr) PostMessageW(shown, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10'000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return shown != nullptr ? elapsed : -1;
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
  (void)quorvane::initialiseWindowing();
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
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    cpu.push_back(threadCpuMs() - cpuBefore);
  }
  double total = 0;
  for (double each : cpu) total += each;
  std::printf("%-34s %10.2f ms CPU (mean of %d; median %.2f ms; wall %.1f ms)\n", "pumpDelay(100)",
              total / kWaits, kWaits, median(cpu), median(wall));
  // The clock's own check: a wait that spins for 100 ms must read as such.
  const double cpuBefore = threadCpuMs();
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(100)) {
  }
  std::printf("%-34s %10.2f ms CPU\n", "  spinning 100 ms (baseline)", threadCpuMs() - cpuBefore);
}

}  // namespace

int main() {
  printSize("quorvane.exe", hostPath(QUORVANE_PROGRAM));
  printSize("quorvane-windows-x64.zip", hostPath(QUORVANE_PACKAGE));

  std::vector<double> program;
  std::vector<double> bare;
  for (int i = 0; i < kStarts; ++i) {
    // Alternated, so that a slow spell of the machine touches both alike.
    bare.push_back(startUpMs(hostPath(QUORVANE_BARE_WINDOW), L"QuorvaneBareWindow"));
    program.push_back(startUpMs(hostPath(QUORVANE_PROGRAM), L"QuorvaneMainWindow"));
  }
  const double programMs = median(program);
  const double bareMs = median(bare);
  std::printf("%-34s %10.0f ms (median of %d)\n", "start-up to shown window, quorvane", programMs, kStarts);
  std::printf("%-34s %10.0f ms\n", "  bare Win32 window (baseline)", bareMs);
  std::printf("%-34s %10.2f\n", "  ratio", programMs / bareMs);

  measurePumpDelay();
  return 0;
}
