#pragma once

// What the Win32 window tests share: the real window in a temporary program
// directory, pointed at a scripted keyword service on 127.0.0.1; a closer for
// the program's message boxes; clicks and keys sent as the controls' own
// messages; and this test program run again as a child process.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/keyword_server.h"
#include "win32/main_window.h"

namespace quorvane::testing {

// The main window, with the shell's "open" caught so that no browser starts,
// and a count of what the commands changed after it closed.
class TestWindow : public MainWindow {
 public:
  explicit TestWindow(const std::filesystem::path& directory);

  void openInShell(const std::filesystem::path& file) override;
  void setBoxText(EditBox box, std::string_view text) override;
  void appendToBox(EditBox box, std::string_view text) override;
  void setLabelCaption(std::string_view text) override;
  void replaceRows(std::span<const ListRow> rows) override;
  [[nodiscard]] bool pumpDelay(int milliseconds) override;

  std::vector<std::filesystem::path> opened;
  // Called as each pumpDelay begins, with its time: a test can post what is
  // to arrive during that very wait.
  std::function<void(int milliseconds)> beforeWait;
  // The shell's "open" finds no memory, as a command may meet anywhere.
  bool openRunsOutOfMemory = false;
  // Controls written once the window had closed: none, if every command
  // returned at once.
  int touchedAfterClose = 0;
};

// A fresh directory under the system's temporary folder, removed at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// A timer of the UI thread that calls `tick` every `milliseconds` from
// whatever loop dispatches messages then: a command's wait or a message
// box's own loop.
class ThreadTimer {
 public:
  ThreadTimer(unsigned milliseconds, std::function<void()> tick);
  ~ThreadTimer();
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  void stop();

 private:
  static void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD);
  UINT_PTR m_id = 0;
  std::function<void()> m_tick;
  bool m_running = false;
};

// Presses OK on every message box the program shows, and records their texts
// and captions (UTF-8).
class MessageCloser {
 public:
  MessageCloser();
  [[nodiscard]] const std::vector<std::string>& texts() const { return m_texts; }
  [[nodiscard]] const std::vector<std::string>& captions() const { return m_captions; }
  [[nodiscard]] int count(std::string_view text) const;
  // Was every box without an owner, and every other window of the program
  // disabled while it showed?
  [[nodiscard]] bool allProgramModal() const { return m_allProgramModal; }
  // Called with each box's caption and text before it is closed (for a child
  // that may end inside the box's command).
  void onEachBox(std::function<void(const std::string& caption, const std::string& text)> seen) {
    m_seen = std::move(seen);
  }

 private:
  void closeOpenBoxes();

  std::vector<std::string> m_texts;
  std::vector<std::string> m_captions;
  bool m_allProgramModal = true;
  std::function<void(const std::string&, const std::string&)> m_seen;
  ThreadTimer m_timer;
};

// A shown main window in a fresh temporary program directory, pointed at a
// fresh keyword service.
struct WindowFixture {
  WindowFixture();
  ~WindowFixture();

  TemporaryDirectory directory;
  KeywordServer service;
  MessageCloser messages;
  std::unique_ptr<TestWindow> window;

  [[nodiscard]] std::filesystem::path path(std::string_view fileName) const;
  [[nodiscard]] std::string fileBytes(std::string_view fileName) const;
  // The results box as the commands see it (GBK, CR LF), here in UTF-8.
  [[nodiscard]] std::string results() const;
  // The keyword list's rows as "number keyword" lines (UTF-8).
  [[nodiscard]] std::vector<std::string> listRows() const;
};

// A click on a push button by its own message: its command runs before this
// returns, as a click on the real button would.
void click(const Control& button);
// Posts a key press to `control` and dispatches it through the window's
// loop, dialog keys and all.
void pressKey(MainWindow& window, HWND control, UINT virtualKey);
// Clicks `button` from the message loop once `ready` holds (checked every few
// milliseconds, so the click runs nested in whatever command waits then).
std::unique_ptr<ThreadTimer> clickWhen(const Control& button, std::function<bool()> ready);
// Dispatches messages until `done` or the time is up.
bool waitUntil(MainWindow& window, const std::function<bool()>& done, int milliseconds = 5000);

// The text of a window (UTF-8).
[[nodiscard]] std::string windowText(HWND hwnd);
// GBK from the commands, in UTF-8 for assertions, and back.
[[nodiscard]] std::string utf8(std::string_view gbk);
[[nodiscard]] std::string gbk(std::string_view utf8);

// This test program run again as a child ("--child=NAME"): its exit code
// (-1 when it did not end in `timeoutMs`) and the "key=value" facts it wrote.
struct ChildRun {
  long exitCode = -1;
  std::map<std::string, long long> facts;
};
[[nodiscard]] ChildRun runChildProgram(std::string_view scenario, int timeoutMs);

}  // namespace quorvane::testing
