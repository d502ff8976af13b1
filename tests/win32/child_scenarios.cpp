// The scenarios the closing tests run in a child process.

#include "tests/win32/child_scenarios.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "commands/commands.h"
#include "tests/win32/win32_support.h"

namespace quorvane::testing {

int runChildScenario(std::wstring_view name, std::wstring_view factsFile) {
  TemporaryDirectory directory;
  KeywordServer service;
  MessageCloser messages;
  TestWindow window(directory.path());
  window.showCentred();
  const auto requests = [&] { return service.wordRequests().size(); };
  // As the close button does.
  const auto close = [&] { PostMessageW(window.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); };
  std::unique_ptr<ThreadTimer> start;
  std::unique_ptr<ThreadTimer> closer;
  bool started = false;
  bool closed = false;
  const auto once = [](bool& done, auto action) {
    return [&done, action] {
      if (done) return;
      done = true;
      action();
    };
  };
  const auto closeWhen = [&](std::function<bool()> ready) {
    return std::make_unique<ThreadTimer>(1, [&, ready] {
      if (!closed && ready()) {
        closed = true;
        close();
      }
    });
  };

  if (name == L"query-wait") {
    start = std::make_unique<ThreadTimer>(1, once(started, [&] { click(window.按钮1); }));
    closer = closeWhen([&] { return requests() == 1; });
  } else if (name == L"reload") {
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += std::to_string(i) + "\r\n";
    window.setBoxText(EditBox::Results, lines);
    start = std::make_unique<ThreadTimer>(1, once(started, [&] { (void)buildKeywordTable(window.program()); }));
    closer = closeWhen([&] { return window.program().keywordTable.size() >= 10; });
  } else if (name == L"run-pause") {
    window.setBoxText(EditBox::Results, "a\r\nb\r\nc\r\n");
    start = std::make_unique<ThreadTimer>(1, once(started, [&] {
      if (buildKeywordTable(window.program())) click(window.按钮3);
    }));
    // The pause between rows a and b: closed from within that very wait.
    window.beforeWait = [&](int milliseconds) {
      if (milliseconds == 2 && window.program().crawlCursor == 1 && !closed) {
        closed = true;
        close();
      }
    };
  } else if (name == L"out-of-memory") {
    window.openRunsOutOfMemory = true;
    messages.onEachBox([&](const std::string& caption, const std::string& text) {
      // The program ends inside this box's command: say what it showed now.
      std::ofstream facts{std::filesystem::path(factsFile)};
      facts << "outOfMemoryBox=" << (caption == "Quorvane" && text == "内存不足，程序将退出。" ? 1 : 0) << "\n";
    });
    start = std::make_unique<ThreadTimer>(1, once(started, [&] { click(window.按钮2); }));
  } else {
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
  }

  const int exitCode = runMessageLoop(window);
  std::ofstream facts{std::filesystem::path(factsFile)};
  facts << "requests=" << requests() << "\n";
  facts << "table=" << window.program().keywordTable.size() << "\n";
  facts << "touchedAfterClose=" << window.touchedAfterClose << "\n";
  facts << "messages=" << messages.texts().size() << "\n";
  facts << "closed=" << (closed ? 1 : 0) << "\n";
  return exitCode;
}

}  // namespace quorvane::testing
