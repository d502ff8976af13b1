// quorvane-batch on Windows: text to a console as the console takes it, UTF-8
// to pipes and files, and a resume line that cmd.exe runs as it is.

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "batch/options.h"
#include "cli/console.h"
#include "files/csv.h"
#include "tests/batch/windows_child.h"
#include "tests/support/scripted_server.h"

namespace quorvane::batch {
namespace {

using namespace windows_test;
using files::appendCsvRow;
using cli::TextOutput;

constexpr const char* kConsoleChild = "QUORVANE_TEST_CONSOLE_CHILD";

// What a console shows in the row: the characters of its cells, the second
// cell of a double-width character skipped, and trailing blanks dropped
// unless asked to keep them.
std::wstring consoleRow(HANDLE console, SHORT row, bool trimmed = true) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(info.dwSize.X));
  SMALL_RECT region{0, row, static_cast<SHORT>(info.dwSize.X - 1), row};
  if (!::ReadConsoleOutputW(console, cells.data(), COORD{info.dwSize.X, 1}, COORD{0, 0}, &region)) return L"?";
  std::wstring shown;
  for (const CHAR_INFO& cell : cells) {
    if ((cell.Attributes & COMMON_LVB_TRAILING_BYTE) == 0) shown += cell.Char.UnicodeChar;
  }
  if (trimmed) shown.erase(shown.find_last_not_of(L' ') + 1);
  return shown;
}

// Test programs run with pipes and no console. This runs the current test
// again in a child that has one, and checks that it passed there; true in
// that child, where the test goes on.
bool inConsoleChild() {
  if (std::getenv(kConsoleChild) != nullptr) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  TempFolder folder;
  ::SetEnvironmentVariableW(wide(kConsoleChild).c_str(), L"1");
  const Child child(L"\"" + selfPath().wstring() + L"\" --gtest_filter=" + wide(filter), folder / "out",
                    folder / "err");
  ::SetEnvironmentVariableW(wide(kConsoleChild).c_str(), nullptr);
  const Finished finished = child.wait(std::chrono::seconds{90});
  EXPECT_EQ(finished.exitCode, 0u) << finished.out << finished.err;
  EXPECT_NE(finished.out.find("[  PASSED  ] 1 test"), std::string::npos) << finished.out;
  return false;
}

TEST(TextOutputOnWindows, AConsoleShowsEveryCharacterWhateverItsCodePage) {
  if (!inConsoleChild()) return;
  // A screen buffer of its own, not the one shown: a run by hand in a console
  // window does not scribble on it.
  const HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                     nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(buffer, INVALID_HANDLE_VALUE) << "no console: " << ::GetLastError();
  std::FILE* stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(buffer), _O_WRONLY), "w");
  ASSERT_NE(stream, nullptr);
  const TextOutput output(stream);
  EXPECT_TRUE(output.toConsole());

  const UINT codePageBefore = ::GetConsoleOutputCP();
  SHORT row = 0;
  for (const UINT codePage : {936u, 437u, 65001u}) {
    SCOPED_TRACE("code page " + std::to_string(codePage));
    ::SetConsoleOutputCP(codePage);
    ::SetConsoleCursorPosition(buffer, COORD{0, row});
    // A message naming a Chinese file, a character GBK lacks (U+20000) and
    // an emoji; the byte-order mark that starts a CSV is not shown.
    TextOutput text(stream);
    EXPECT_TRUE(text.write("\xEF\xBB\xBFquorvane-batch: cannot read seeds from 种子.txt: \xF0\xA0\x80\x80 \xF0\x9F\x98\x80\n"));
    EXPECT_EQ(consoleRow(buffer, row), L"quorvane-batch: cannot read seeds from 种子.txt: \U00020000 \U0001F600");
    ++row;
  }
  ::SetConsoleOutputCP(codePageBefore);
  std::fclose(stream);
}

TEST(TextOutputOnWindows, TheProgramWritesUtf8ToPipesAndFiles) {
  TempFolder folder;
  // The CSV on standard output, and a message naming a Chinese file.
  const Child csv(batchCommandLine({"-d", "0", "-q", "-o", "-", "手机", "a,b"}), folder / "out", folder / "err");
  const Finished csvRun = csv.wait();
  EXPECT_EQ(csvRun.exitCode, 0u) << csvRun.err;
  EXPECT_EQ(csvRun.out, "\xEF\xBB\xBFkeyword,depth,parent\r\n手机,0,\r\n\"a,b\",0,\r\n");

  const Child missing(batchCommandLine({"-i", utf8(folder / "种子.txt"), "-o", utf8(folder / "out.csv")}),
                      folder / "out", folder / "err");
  const Finished missingRun = missing.wait();
  EXPECT_EQ(missingRun.exitCode, 1u);
  EXPECT_NE(missingRun.err.find("cannot read seeds from " + utf8(folder / "种子.txt")), std::string::npos)
      << missingRun.err;
}

TEST(ResumeLineOnWindows, CmdRunsItWithTheSameArguments) {
  TempFolder folder;
  // With depth 0 the CSV holds the seeds as the program received them, and
  // no request is made.
  const std::vector<std::string> seeds = {"my seed", "a&b|c>d", "say \"hi\" & go", "50% off", "%PATH%", "wow!",
                                          "(x)",     "a^b",     "手机",           "C:\\dir\\", "tab\there"};
  const fs::path output = folder / "out file.csv";
  std::vector<std::string> arguments = {utf8(batchPath()), "-d", "0", "-q", "--host", "127.0.0.1:9", "-o",
                                        utf8(output)};
  arguments.insert(arguments.end(), seeds.begin(), seeds.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const std::string line = resumeCommand(static_cast<int>(argv.size()), argv.data());

  // /s: cmd takes away the outer quotes and reads the rest as typed.
  const Child cmd(L"cmd.exe /d /s /c \"" + wide(line) + L"\"", folder / "out", folder / "err");
  const Finished run = cmd.wait();
  EXPECT_EQ(run.exitCode, 0u) << line << "\n" << run.err;
  std::string expected = "\xEF\xBB\xBF";
  appendCsvRow(expected, {"keyword", "depth", "parent"});
  for (const std::string& seed : seeds) appendCsvRow(expected, {seed, "0", ""});
  EXPECT_EQ(readFile(output), expected) << line;
}

// The whole way a Windows user takes: a run in a console on code page 936 with
// Chinese seeds and cmd's own characters in them, Ctrl-C, and the line it
// shows pasted into cmd.exe.
TEST(ResumeLineOnWindows, CtrlCInAConsoleShowsALineThatCmdRunsToTheEnd) {
  if (!inConsoleChild()) return;
  TempFolder folder;
  testing::ScriptedServer server;
  std::atomic<bool> slow{false};
  std::atomic<bool> slowAsked{false};
  // Each keyword K gives K甲 and K乙; the answer for the first seed's 乙 word
  // takes as long as the test lets it.
  const std::vector<std::string> seeds = {"手机 壳", "50% & (more)"};
  server.setHandler([&](const testing::ReceivedRequest& request) {
    const std::string keyword = request.queryValue("word");
    testing::Reply reply;
    if (keyword == seeds[0] + "乙") {
      slowAsked = true;
      if (slow) reply.delay = std::chrono::seconds{60};
    }
    reply.body = "{\"data\":[";
    for (const char* suffix : {"甲", "乙"}) reply.body += "{\"word\":\"" + keyword + suffix + "\",\"total\":1},";
    reply.body += "]}";
    return reply;
  });
  std::vector<std::string> options = {"--host", server.hostAndPort(), "--pause", "0", "-d", "2"};
  options.insert(options.end(), seeds.begin(), seeds.end());
  const fs::path reference = folder / "reference.csv";
  std::vector<std::string> referenceRun = {"-o", utf8(reference)};
  referenceRun.insert(referenceRun.end(), options.begin(), options.end());
  ASSERT_EQ(Child(batchCommandLine(referenceRun), folder / "o0", folder / "e0").wait().exitCode, 0u);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE);
  ::SetConsoleOutputCP(936);

  slow = true;
  const fs::path output = folder / "我的 关键词.csv";
  std::vector<std::string> interruptedRun = {"-o", utf8(output)};
  interruptedRun.insert(interruptedRun.end(), options.begin(), options.end());
  const Child run(batchCommandLine(interruptedRun), console);
  // Ctrl-C goes to every process on the console, this one too.
  ::SetConsoleCtrlHandler(nullptr, TRUE);

  while (!slowAsked && !run.ended()) std::this_thread::sleep_for(std::chrono::milliseconds{5});
  ASSERT_FALSE(run.ended()) << "the run ended before the slow answer";
  // As a person would, some time into the wait: under Wine a Ctrl-C sent in
  // the first tenth of a second after a request starts was at times never
  // delivered at all (no handler ran in the program).
  std::this_thread::sleep_for(std::chrono::seconds{1});
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  const Finished stopped = run.wait(std::chrono::seconds{10});
  EXPECT_EQ(stopped.exitCode, 130u);

  // The console wraps long lines at its width: its rows read as one text.
  std::wstring shown;
  for (SHORT row = 0; row < 20; ++row) shown += consoleRow(console, row, false);
  EXPECT_EQ(shown.find(L'\x1b'), std::wstring::npos) << "an escape sequence shows on the console";
  const std::wstring prefix = L"quorvane-batch: to go on, run: ";
  const std::size_t start = shown.find(prefix);
  const std::size_t end = shown.find(L" --resume", start);
  ASSERT_NE(end, std::wstring::npos) << "no resume line on the console: " << utf8(shown);
  const std::wstring resumeLine = shown.substr(start + prefix.size(), end + 9 - start - prefix.size());
  ::CloseHandle(console);
  EXPECT_NE(resumeLine.find(L"手机"), std::wstring::npos);

  slow = false;
  // /s: cmd takes away the outer quotes and reads the rest as typed.
  const Finished resumed = Child(L"cmd.exe /d /s /c \"" + resumeLine + L"\"", folder / "o2", folder / "e2").wait();
  EXPECT_EQ(resumed.exitCode, 0u) << resumed.err;
  EXPECT_EQ(readFile(output), readFile(reference));
  EXPECT_FALSE(fs::exists(folder / "我的 关键词.csv.resume"));
}

}  // namespace
}  // namespace quorvane::batch
