// A Query and a long-tail run through the real window against the demo
// service for Windows.

#include <gtest/gtest.h>

#include <regex>

#include "service/keyword_service.h"
#include "tests/win32/win32_support.h"
#include "win32/widget_text.h"

namespace quorvane::testing {
namespace {

#ifdef QUORVANE_DEMO_SERVICE

// A program started with its standard output on a pipe, ended at the end.
class ChildWithOutput {
 public:
  // Makes a pipe whose write end is inheritable and whose read end `m_output` is not, so the child
  // holds only the write end. If CreatePipe fails, the object stays not started.
  explicit ChildWithOutput(std::wstring commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&m_output, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // `commandLine` is a local copy because CreateProcessW may write into the buffer it is given.
    m_started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &m_process) != FALSE;
    // The parent's copy of the write end must close, or ReadFile would never see the output end
    // once the child exits, and readUntil would block.
    CloseHandle(writeEnd);
  }
  // Ends the child with exit code 0, waits up to ten seconds for it, then closes its handles.
  ~ChildWithOutput() {
    if (m_started) {
      TerminateProcess(m_process.hProcess, 0);
      WaitForSingleObject(m_process.hProcess, 10'000);
      CloseHandle(m_process.hThread);
      CloseHandle(m_process.hProcess);
    }
    if (m_output != nullptr) CloseHandle(m_output);
  }
  ChildWithOutput(const ChildWithOutput&) = delete;
  ChildWithOutput& operator=(const ChildWithOutput&) = delete;

  [[nodiscard]] bool started() const { return m_started; }
  // Reads until `pattern` matches what has arrived; its first group, or
  // empty when the output ends first.
  std::string readUntil(const std::regex& pattern) {
    std::string seen;
    char buffer[256];
    DWORD got = 0;
    // Each read of up to 256 bytes is appended and the whole output so far is searched again, so a
    // match split across two reads is still found. The loop ends when ReadFile fails or returns no
    // bytes, which happens once the pipe is closed.
    while (ReadFile(m_output, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
      seen.append(buffer, got);
      std::smatch match;
      if (std::regex_search(seen, match, pattern)) return match[1];
    }
    return {};
  }

 private:
  HANDLE m_output = nullptr;
  PROCESS_INFORMATION m_process{};
  bool m_started = false;
};

// The build's path of the demo service, as Wine sees it.
std::wstring demoServicePath() {
  std::wstring path = utf8ToWide(QUORVANE_DEMO_SERVICE);
  // A Unix absolute path such as "/build/demo" becomes "Z:\build\demo", Wine's drive for the root;
  // any other path only has its slashes turned.
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

TEST(EndToEnd, QueryAndRunAgainstTheDemoService) {
  // Port 0 leaves the choice to the service, and the port it took is read from its "listening on"
  // line.
  ChildWithOutput demo(L"\"" + demoServicePath() + L"\" --port 0");
  ASSERT_TRUE(demo.started());
  const std::string port = demo.readUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"));
  ASSERT_FALSE(port.empty());
  setServiceHost("127.0.0.1:" + port);

  TemporaryDirectory directory;
  MessageCloser messages;
  TestWindow window(directory.path());
  window.showCentred();
  window.编辑框_数据.setText(L"手机");
  click(window.按钮1);

  const std::string results = utf8(window.boxText(EditBox::Results));
  std::vector<std::string> words;
  // Splits at each CR LF and skips empty lines; text after the last CR LF is not counted.
  for (std::size_t start = 0, end; (end = results.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (end > start) words.push_back(results.substr(start, end - start));
  }
  EXPECT_EQ(words.size(), 12u);
  for (const std::string& word : words) EXPECT_NE(word.find("手机"), std::string::npos) << word;
  const std::string caption = windowText(window.标签1.hwnd());
  EXPECT_TRUE(std::regex_match(caption, std::regex("当前关键词今日搜索量  \\d+总搜索量  \\d+"))) << caption;
  EXPECT_EQ(window.rowCount(), 12);

  click(window.按钮3);
  const std::string after = utf8(window.boxText(EditBox::Results));
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = after.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (end > start) ++lines;
  }
  // The Query's 12 lines stay, and each of the 12 rows adds 12 more.
  EXPECT_EQ(lines, 12u + 12u * 12u);
  EXPECT_EQ(messages.count("查询完毕"), 1);
}

#else

TEST(EndToEnd, QueryAndRunAgainstTheDemoService) { GTEST_SKIP() << "no demo service for Windows in this build"; }

#endif

}  // namespace
}  // namespace quorvane::testing
