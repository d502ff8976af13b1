// The scenarios the tests run in a child process: closing the window at its
// waits, and Queries with large answers.

#include "tests/win32/child_scenarios.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/win32/win32_support.h"

namespace quorvane::testing {
namespace {

// Serves `words` for every keyword request, clicks 按钮1 and then 按钮4, and writes each check as a
// "key=1" or "key=0" fact instead of asserting, since this runs in the child and the parent reads
// the file. It returns 0 whatever the checks found, so a failed check shows only as a 0 fact.
// `results` is the words each followed by CR LF, the form the results box, a.txt and b.txt are
// compared against.
int runLargeAnswer(const std::vector<std::string>& words, std::wstring_view factsFile) {
  std::string results;
  for (const std::string& word : words) results += word + "\r\n";

  TemporaryDirectory directory;
  KeywordServer service;
  // The keyword asked for is ignored, so every request gets the same list.
  service.setWords([&](const std::string&) { return words; });
  TestWindow window(directory.path());
  window.showCentred();
  click(window.按钮1);
  click(window.按钮4);

  const auto fileBytes = [&](const char* fileName) {
    std::ifstream in(directory.path() / fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Index of the last list row: 9,999 for the 10,000 words, 0 for the single long word; the list
  // check needs both the row count and that row's second column to match.
  const auto lastRow = static_cast<std::int32_t>(words.size()) - 1;
  std::ofstream facts{std::filesystem::path(factsFile)};
  // What the commands read back from the boxes is what they wrote.
  facts << "scratchBox=" << (window.boxText(EditBox::Scratch) == gbk(wordsAnswer(words)) ? 1 : 0) << "\n";
  facts << "resultsBox=" << (utf8(window.boxText(EditBox::Results)) == results ? 1 : 0) << "\n";
  // The box is compared after conversion to UTF-8, but both files are compared as GBK bytes.
  facts << "scratchFile=" << (fileBytes("a.txt") == gbk(results) ? 1 : 0) << "\n";
  facts << "list=" << (window.rowCount() == lastRow + 1 && utf8(window.cellText(lastRow, 1)) == words.back() ? 1 : 0)
        << "\n";
  facts << "resultFile=" << (fileBytes("b.txt") == gbk(results) ? 1 : 0) << "\n";
  return 0;
}

}  // namespace

// The two large-answer names return before any of the shared setup. Every other scenario builds
// one window, service and MessageCloser, arms a one-millisecond `start` timer and usually a
// `closer` timer, runs the loop and writes the common facts. An unknown name returns 2 without
// running the loop.
int runChildScenario(std::wstring_view name, std::wstring_view factsFile) {
  if (name == L"answer-of-words") {
    std::vector<std::string> words;
    // "关键词0" through "关键词9999".
    for (int i = 0; i < 10'000; ++i) words.push_back("关键词" + std::to_string(i));
    return runLargeAnswer(words, factsFile);
  }
  if (name == L"answer-of-a-long-word") {
    std::string word;
    // 50,000 times the two characters of 长尾 give the 100,000-character word.
    for (int i = 0; i < 50'000; ++i) word += "长尾";  // no blank, nowhere to wrap a line but anywhere
    return runLargeAnswer({word}, factsFile);
  }
  TemporaryDirectory directory;
  KeywordServer service;
  MessageCloser messages;
  TestWindow window(directory.path());
  window.showCentred();
  // The number of word requests the service has received so far.
  const auto requests = [&] { return service.wordRequests().size(); };
  // As the close button does.
  const auto close = [&] { PostMessageW(window.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); };
  std::unique_ptr<ThreadTimer> start;
  std::unique_ptr<ThreadTimer> closer;
  bool started = false;
  bool closed = false;
  // The timers fire on every tick, so `done` makes the action run on the first tick only; it is
  // held by reference, which is why `started` lives as long as the timers.
  const auto once = [](bool& done, auto action) {
    return [&done, action] {
      if (done) return;
      done = true;
      action();
    };
  };
  // A timer that on each tick tests `ready` and posts the close the first time it holds; `closed`
  // keeps later ticks from posting again.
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
    // Closes once the Query's single word request has arrived, that is, while the Query waits on
    // it.
    closer = closeWhen([&] { return requests() == 1; });
  } else if (name == L"reload") {
    std::string lines;
    // 20,000 lines "0" to "19999"; the close comes once at least 10 rows are in the table, so the
    // parent expects a count between 10 and 20,000.
    for (int i = 0; i < 20000; ++i) lines += std::to_string(i) + "\r\n";
    window.setBoxText(EditBox::Results, lines);
    start = std::make_unique<ThreadTimer>(1, once(started, [&] { (void)buildKeywordTable(window.program()); }));
    closer = closeWhen([&] { return window.program().keywordTable.size() >= 10; });
  } else if (name == L"run-pause") {
    window.setBoxText(EditBox::Results, "a\r\nb\r\nc\r\n");
    start = std::make_unique<ThreadTimer>(1, once(started, [&] {
      // The run starts only if the table was built.
      if (buildKeywordTable(window.program())) click(window.按钮3);
    }));
    // The pause between rows a and b: closed from within that very wait.
    window.beforeWait = [&](int milliseconds) {
      // Only a 2 ms wait with the cursor at 1 matches, and `closed` makes the first match the only
      // one.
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
  // 1 only if one of the scenario's hooks posted the close.
  facts << "closed=" << (closed ? 1 : 0) << "\n";
  return exitCode;
}

}  // namespace quorvane::testing
