/*
 * Runs the real main window under test, in a fresh temporary directory beside a keyword service,
 * and closes its message boxes. TestWindow passes every control write through to MainWindow and
 * counts the writes made after closing began; it records shell opens instead of performing them.
 * ThreadTimer keeps a map from thread-timer id to object so that its static callback can find the
 * live instance. MessageCloser and clickWhen both run on these timers, so their work happens
 * inside whichever loop is dispatching then, a message box's included. runChildProgram restarts
 * this executable with a scenario and reads back the key=value facts it wrote.
 */
#include "tests/win32/win32_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <new>

#include "service/code_page.h"
#include "win32/widget_text.h"

namespace quorvane::testing {
namespace {

// Thread timers carry no context of their own: the live ones by id.
std::map<UINT_PTR, ThreadTimer*>& liveTimers() {
  // Function-local static, built on first use. Thread timers post WM_TIMER to the thread that set
  // them, so only the UI thread reaches it.
  static std::map<UINT_PTR, ThreadTimer*> timers;
  return timers;
}

std::wstring className(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// The text child of a message box: its static that holds text, not an icon.
HWND messageTextOf(HWND box) {
  // Walks the box's children in z order. The first Static that is not an icon and has text is
  // taken; nullptr if there is none.
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (_wcsicmp(className(child).c_str(), L"Static") != 0) continue;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    if (GetWindowTextLengthW(child) > 0) return child;
  }
  return nullptr;
}

}  // namespace

TestWindow::TestWindow(const std::filesystem::path& directory) : MainWindow(GetModuleHandleW(nullptr), directory) {}

void TestWindow::openInShell(const std::filesystem::path& file) {
  // Throws before recording, so a test can see how a command copes with bad_alloc at the open.
  if (openRunsOutOfMemory) throw std::bad_alloc();
  opened.push_back(file);
}

void TestWindow::setBoxText(EditBox box, std::string_view text) {
  // Each write override counts the call when closing() already holds, then does the ordinary
  // write.
  if (closing()) ++touchedAfterClose;
  MainWindow::setBoxText(box, text);
}

void TestWindow::appendToBox(EditBox box, std::string_view text) {
  if (closing()) ++touchedAfterClose;
  MainWindow::appendToBox(box, text);
}

void TestWindow::setLabelCaption(std::string_view text) {
  if (closing()) ++touchedAfterClose;
  MainWindow::setLabelCaption(text);
}

void TestWindow::replaceRows(std::span<const ListRow> rows) {
  if (closing()) ++touchedAfterClose;
  MainWindow::replaceRows(rows);
}

bool TestWindow::pumpDelay(int milliseconds) {
  // beforeWait runs before the wait starts, so anything it posts is dispatched inside this same
  // wait.
  if (beforeWait) beforeWait(milliseconds);
  return MainWindow::pumpDelay(milliseconds);
}

TemporaryDirectory::TemporaryDirectory() {
  // The process id plus an atomic counter keep the directories apart across fixtures and
  // processes. remove_all clears anything left by an earlier process that had the same id.
  static std::atomic<unsigned> counter{0};
  m_path = std::filesystem::temp_directory_path() /
           ("quorvane-win32-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(m_path);
  std::filesystem::create_directories(m_path);
}

TemporaryDirectory::~TemporaryDirectory() {
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}

ThreadTimer::ThreadTimer(unsigned milliseconds, std::function<void()> tick) : m_tick(std::move(tick)) {
  // With no window, the system picks the id. An id of 0 means SetTimer failed: the timer stays
  // stopped and is never entered in the map.
  m_id = SetTimer(nullptr, 0, milliseconds, onTimer);
  m_running = m_id != 0;
  if (m_running) liveTimers()[m_id] = this;
}

ThreadTimer::~ThreadTimer() { stop(); }

void ThreadTimer::stop() {
  // A second stop, or the destructor after stop, does nothing.
  if (!m_running) return;
  m_running = false;
  KillTimer(nullptr, m_id);
  liveTimers().erase(m_id);
}

void CALLBACK ThreadTimer::onTimer(HWND, UINT, UINT_PTR id, DWORD) {
  const auto found = liveTimers().find(id);
  // A WM_TIMER already queued for a stopped timer finds no entry and is ignored.
  if (found == liveTimers().end()) return;
  // The tick may run a command that dispatches this timer again: copied, so
  // a timer stopped (or gone) meanwhile is not touched afterwards.
  const std::function<void()> tick = found->second->m_tick;
  tick();
}

// Every 5 ms, from whatever loop runs then, including a message box's own modal loop.
MessageCloser::MessageCloser() : m_timer(5, [this] { closeOpenBoxes(); }) {}

int MessageCloser::count(std::string_view text) const {
  return static_cast<int>(std::count(m_texts.begin(), m_texts.end(), text));
}

void MessageCloser::closeOpenBoxes() {
  std::vector<HWND> windows;
  // All of the thread's top-level windows are gathered first, so closing boxes cannot disturb the
  // enumeration.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  for (HWND box : windows) {
    // "#32770" is the dialog class. Only visible dialogs with a text static are treated as message
    // boxes.
    if (className(box) != L"#32770" || IsWindowVisible(box) == FALSE) continue;
    const HWND text = messageTextOf(box);
    if (text == nullptr) continue;
    m_texts.push_back(windowText(text));
    m_captions.push_back(windowText(box));
    // An owned box, or any other visible and enabled window while a box shows, clears the flag for
    // good.
    if (GetWindow(box, GW_OWNER) != nullptr) m_allProgramModal = false;
    // m_seen runs before the box is closed, so a child can write its facts while still inside the
    // command.
    if (m_seen) m_seen(m_captions.back(), m_texts.back());
    for (HWND other : windows) {
      if (other != box && className(other) != L"#32770" && IsWindowVisible(other) && IsWindowEnabled(other)) {
        m_allProgramModal = false;
      }
    }
    // IDOK ends the box's modal loop once this timer tick returns.
    SendMessageW(box, WM_COMMAND, IDOK, 0);
  }
}

WindowFixture::WindowFixture() {
  window = std::make_unique<TestWindow>(directory.path());
  window->showCentred();
}

WindowFixture::~WindowFixture() {
  // Destroyed here, so a quit it posts is already queued when the loop below drains it.
  window.reset();
  // A window closed by the test posted the quit that would end the program:
  // there is no program loop here to take it.
  MSG quit;
  // A quit left queued would make the next fixture's pumpDelay report closing, as the Waits tests
  // show.
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

std::filesystem::path WindowFixture::path(std::string_view fileName) const {
  return directory.path() / std::filesystem::path(std::string(fileName));
}

std::string WindowFixture::fileBytes(std::string_view fileName) const {
  // Binary mode keeps CR LF as written. A missing file gives an empty string.
  std::ifstream in(path(fileName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WindowFixture::results() const { return utf8(window->boxText(EditBox::Results)); }

std::vector<std::string> WindowFixture::listRows() const {
  std::vector<std::string> rows;
  for (std::int32_t i = 0; i < window->rowCount(); ++i) {
    rows.push_back(utf8(window->cellText(i, 0)) + " " + utf8(window->cellText(i, 1)));
  }
  return rows;
}

void click(const Control& button) { SendMessageW(button.hwnd(), BM_CLICK, 0, 0); }

void pressKey(MainWindow& window, HWND control, UINT virtualKey) {
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  // lParam: repeat count 1 with the scan code in bits 16–23. The key-up message also sets bits 30
  // and 31.
  PostMessageW(control, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scan << 16)));
  PostMessageW(control, WM_KEYUP, virtualKey, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
  (void)window.processEvents();
}

std::unique_ptr<ThreadTimer> clickWhen(const Control& button, std::function<bool()> ready) {
  const HWND hwnd = button.hwnd();
  // onTimer copies the tick on every call, so the clicked state must be shared to persist between
  // ticks.
  auto clicked = std::make_shared<bool>(false);
  return std::make_unique<ThreadTimer>(2, [hwnd, clicked, ready = std::move(ready)] {
    // Fires at most once: after the click, later ticks return without asking ready.
    if (*clicked || !ready()) return;
    *clicked = true;
    // SendMessage runs the button's command nested inside this tick.
    SendMessageW(hwnd, BM_CLICK, 0, 0);
  });
}

bool waitUntil(MainWindow& window, const std::function<bool()>& done, int milliseconds) {
  // steady_clock is not moved by clock changes. With the default 5000 ms, the loop makes about
  // 1000 waits of 5 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // false means a quit was seen; one last check of done decides the result.
    if (!window.pumpDelay(5)) return done();
  }
  return true;
}

std::string windowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // Resized to what GetWindowTextW actually copied, dropping the terminator slot.
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return wideToUtf8(text);
}

std::string utf8(std::string_view gbkText) { return gbkToUtf8(gbkText); }
std::string gbk(std::string_view utf8Text) { return utf8ToGbk(utf8Text); }

ChildRun runChildProgram(std::string_view scenario, int timeoutMs) {
  ChildRun run;
  TemporaryDirectory place;
  const std::filesystem::path facts = place.path() / "facts.txt";
  std::wstring self(MAX_PATH * 4, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  // The quoted executable path, then --child=scenario, then a quoted --facts path.
  std::wstring commandLine = L"\"" + self + L"\" --child=" + utf8ToWide(scenario) + L" \"--facts=" +
                             facts.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    // If the process cannot start, exitCode stays -1 and there are no facts.
    return run;
  }
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<long>(code);
  } else {
    // On timeout the child is killed and awaited, and exitCode stays -1. The facts it wrote before
    // are still read.
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(facts);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.find('=');
    // For example, "count=3" sets facts["count"] to 3. Lines with no '=' or with an empty key are
    // skipped; a value that is not a number makes stoll throw.
    if (at != std::string::npos && at > 0) run.facts[line.substr(0, at)] = std::stoll(line.substr(at + 1));
  }
  return run;
}

}  // namespace quorvane::testing
