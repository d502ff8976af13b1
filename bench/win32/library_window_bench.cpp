// The Win32 library window at a million keywords, as a timing program under
// Wine: a library of 1,000,000 synthetic keywords that look like real ones
// (bench/roots/synthetic_keywords.h), each with figures, opened in the real
// window. Each figure runs to the table painted after the core's result:
//
//   first rows     from making the window with the library to the first
//                  rows painted; median of 5 windows
//   keystroke      one more character typed into the filter (a real
//                  sequence) to the table painted with its rows; median and
//                  worst of 20
//   sort by total  a click on the header to the table painted in that order;
//                  median of 5
//   jump to end    End in the table to the last rows painted; first and
//                  median of 5
//   memory         the working set with every row read, after the sorts,
//                  and the process's peak at the end
//   while mining   how long the window's thread takes to answer a message
//                  sent every 20 ms from another thread, while the window
//                  mines from a keyword service on 127.0.0.1; median and
//                  worst
//
// Run: cmake/wine-run build/windows/bench/win32/library_window_bench.exe [folder]
// (the library, about 110 MB, goes to the folder, by default the system's
// temporary folder, and is removed at the end). The library is built by a
// child process of the same program, so that what building costs counts in
// no figure of the window's.

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/roots/synthetic_keywords.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "tests/support/keyword_server.h"
#include "text/keyword_key.h"
#include "win32/library_window/library_window.h"
#include "win32/library_window/messages.h"
#include "win32/widget_text.h"

namespace {

namespace fs = std::filesystem;
using quorvane::LibraryWindow;
using quorvane::library::Database;
using quorvane::library::Statement;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kKeywords = 1'000'000;

void buildLibrary(const fs::path& file) {
  Database database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::CreateIfMissing, "write");
  Statement keyword =
      database.prepare("INSERT OR IGNORE INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3)");
  Statement volume = database.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)");
  database.execute("BEGIN");
  for (std::uint64_t i = 0; i < kKeywords; ++i) {
    const quorvane::bench::Keyword k = quorvane::bench::syntheticKeyword(i);
    keyword.reset();
    keyword.bind(1, quorvane::text::normaliseKeyword(k.text))
        .bind(2, k.text)
        .bind(3, std::int64_t{1'765'500'000} + static_cast<std::int64_t>(i % 5000));
    keyword.run();
    if (database.changes() == 0) continue;
    volume.reset();
    volume.bind(1, database.lastInsertId()).bind(2, std::string_view("2026-12-11")).bind(3, k.today).bind(4, k.total);
    volume.run();
  }
  database.execute("COMMIT");
  database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Counts the window's results and the table's paints, through subclasses
// of the two windows.
struct Watch {
  int results = 0;
  int paints = 0;
};
Watch g_watch;

LRESULT CALLBACK countResults(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == quorvane::kCoreMessage && wParam == static_cast<WPARAM>(quorvane::library_window::Event::Rows)) {
    ++g_watch.results;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK countPaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_PAINT) ++g_watch.paints;
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Dispatches the window's messages until `done`; false after `limitMs`.
bool until(LibraryWindow& window, const std::function<bool()>& done, int limitMs = 120'000) {
  const auto start = Clock::now();
  while (!done()) {
    if (msSince(start) > limitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

bool loading(LibraryWindow& window) { return window.rows() == nullptr || window.rows()->counts().loading; }

// From `action` to a result taken and the table painted after it (a result
// that changes nothing on screen paints nothing: then to the result).
double timeToPaintedResult(LibraryWindow& window, const std::function<void()>& action) {
  const auto start = Clock::now();
  const int resultsBefore = g_watch.results;
  action();
  until(window, [&] { return g_watch.results > resultsBefore && !loading(window); });
  const double atResult = msSince(start);
  const int paintsAtResult = g_watch.paints;
  if (!until(window, [&] { return g_watch.paints > paintsAtResult; }, 500)) return atResult;
  return msSince(start);
}

struct Memory {
  double workingSetMiB = 0;
  double peakMiB = 0;
};

Memory memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return {static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0),
          static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0)};
}

std::unique_ptr<LibraryWindow> openWindow(const fs::path& config, const fs::path& library, double* firstRowsMs) {
  const auto start = Clock::now();
  auto window = std::make_unique<LibraryWindow>(GetModuleHandleW(nullptr), config);
  SetWindowSubclass(window->hwnd(), countResults, 1, 0);
  SetWindowSubclass(window->table.hwnd(), countPaints, 1, 0);
  window->show();
  window->openLibrary(library);
  until(*window, [&] { return window->table.rowCount() > 0; });
  const int paints = g_watch.paints;
  until(*window, [&] { return g_watch.paints > paints; });
  if (firstRowsMs != nullptr) *firstRowsMs = msSince(start);
  return window;
}

void typeCharacter(HWND edit, wchar_t character) { SendMessageW(edit, WM_CHAR, character, 1); }

// Builds the library in a child process: this program with --build FILE.
bool buildInChild(const fs::path& library) {
  std::wstring self(MAX_PATH * 4, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring commandLine = L"\"" + self + L"\" --build \"" + library.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc == 3 && std::wstring_view(argv[1]) == L"--build") {
    buildLibrary(argv[2]);
    return 0;
  }
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path work = folder / ("library_window_bench_" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(work);
  const fs::path library = work / "million.db";
  std::printf("building a library of %llu keywords in %s ...\n", static_cast<unsigned long long>(kKeywords),
              quorvane::wideToUtf8(work.wstring()).c_str());
  if (!buildInChild(library)) {
    std::fprintf(stderr, "library_window_bench: cannot build the library\n");
    return 1;
  }

  std::vector<double> firstRows;
  const double before = memory().workingSetMiB;
  for (int run = 0; run < 5; ++run) {
    double ms = 0;
    auto window = openWindow(work / "config", library, &ms);
    firstRows.push_back(ms);
    if (run == 0) {
      until(*window, [&] { return !loading(*window); });
      std::printf("memory, open     %7.1f MiB working set with every row read (%.1f MiB before the window)\n",
                  memory().workingSetMiB, before);
    }
  }
  std::printf("first rows       median %7.1f ms  (of %zu windows)\n", median(firstRows), firstRows.size());

  auto window = openWindow(work / "config", library, nullptr);
  until(*window, [&] { return !loading(*window); });

  // A user narrowing down, character by character.
  std::vector<double> keystrokes;
  const std::wstring typed = L"华为蓝牙耳机 降噪";
  const auto everyRowShown = [&] {
    return window->rows()->counts().shown == window->rows()->counts().inLibrary && window->table.rowCount() > 0;
  };
  while (keystrokes.size() < 20) {
    SetWindowTextW(window->filter.hwnd(), L"");
    until(*window, everyRowShown);
    for (const wchar_t character : typed) {
      if (character == L' ') {
        typeCharacter(window->filter.hwnd(), character);
        continue;
      }
      keystrokes.push_back(timeToPaintedResult(*window, [&] { typeCharacter(window->filter.hwnd(), character); }));
      if (keystrokes.size() == 20) break;
    }
  }
  std::printf("keystroke        median %7.1f ms  worst %7.1f ms  (of %zu)\n", median(keystrokes),
              *std::max_element(keystrokes.begin(), keystrokes.end()), keystrokes.size());
  SetWindowTextW(window->filter.hwnd(), L"");
  until(*window, everyRowShown);

  // A click on the total's header, as the mouse makes it.
  const HWND header = reinterpret_cast<HWND>(SendMessageW(window->table.hwnd(), LVM_GETHEADER, 0, 0));
  RECT total{};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(quorvane::library_window::Column::Total),
               reinterpret_cast<LPARAM>(&total));
  const LPARAM at = MAKELPARAM((total.left + total.right) / 2, (total.top + total.bottom) / 2);
  std::vector<double> sorts;
  for (int run = 0; run < 5; ++run) {
    sorts.push_back(timeToPaintedResult(*window, [&] {
      SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(header, WM_LBUTTONUP, 0, at);
    }));
  }
  std::printf("sort by total    median %7.1f ms  (of %zu)\n", median(sorts), sorts.size());
  std::printf("memory, sorted   %7.1f MiB working set\n", memory().workingSetMiB);

  std::vector<double> jumps;
  SetFocus(window->table.hwnd());
  for (int run = 0; run < 5; ++run) {
    SendMessageW(window->table.hwnd(), WM_KEYDOWN, VK_HOME, 0);
    until(*window, [] { return false; }, 200);
    const auto start = Clock::now();
    const int paints = g_watch.paints;
    SendMessageW(window->table.hwnd(), WM_KEYDOWN, VK_END, 0);
    until(*window, [&] { return g_watch.paints > paints; });
    jumps.push_back(msSince(start));
  }
  std::printf("jump to end      first %7.1f ms  median %7.1f ms  (of %zu)\n", jumps.front(), median(jumps),
              jumps.size());

  // Mining while another thread asks the window's thread for an answer
  // every 20 ms.
  {
    quorvane::testing::KeywordServer service;
    window->setServiceHost(service.server().hostAndPort());
    window->seeds.setText(L"手机\r\n电脑\r\n耳机");
    window->depth.setText(L"3");
    window->pause.setText(L"0");
    SendMessageW(window->volumes.hwnd(), BM_SETCHECK, BST_CHECKED, 0);
    std::vector<double> answers;
    std::atomic<bool> asking{true};
    std::atomic<bool> finished{false};
    const HWND target = window->hwnd();
    const auto start = Clock::now();
    SendMessageW(window->start.hwnd(), BM_CLICK, 0, 0);
    std::thread asker([&] {
      while (asking) {
        const auto sent = Clock::now();
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        answers.push_back(msSince(sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      finished = true;
    });
    until(*window, [&] { return !window->mining() || msSince(start) > 20'000; }, 30'000);
    if (window->mining()) SendMessageW(window->stop.hwnd(), BM_CLICK, 0, 0);
    until(*window, [&] { return !window->mining() && IsWindowEnabled(window->start.hwnd()); });
    asking = false;
    // The asker's last message needs this thread's loop.
    until(*window, [&] { return finished.load(); });
    asker.join();
    std::printf("while mining     answered in median %5.1f ms  worst %6.1f ms  (%zu messages, %.1f s, %s)\n",
                median(answers), *std::max_element(answers.begin(), answers.end()), answers.size(),
                msSince(start) / 1000.0, quorvane::wideToUtf8(window->counts.text()).c_str());
  }

  window.reset();
  std::printf("peak memory      %7.1f MiB working set (mining included)\n", memory().peakMiB);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
