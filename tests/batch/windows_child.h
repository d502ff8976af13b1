#pragma once

// What the Windows tests of quorvane-batch share: the program's path in the
// build tree, text conversions, and a child process whose standard output and
// error go to files (temporary folders from tests/support/temp_files.h).
// Windows only.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_files.h"

namespace quorvane::batch::windows_test {

namespace fs = std::filesystem;
using ::quorvane::testing::readFile;
using ::quorvane::testing::TempFolder;

inline std::wstring wide(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

inline std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// This test program's own path, and the program beside it in the build tree.
inline fs::path selfPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, length));
}
inline fs::path batchPath() { return selfPath().parent_path() / QUORVANE_BATCH_FROM_TEST; }

struct Finished {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// A child process started from a whole command line, by default with a
// console of its own that no window shows (a window would take the focus from
// the window tests beside these) and its standard output and error going to
// files. Killed on destruction if it still runs.
class Child {
 public:
  Child(const std::wstring& commandLine, const fs::path& outPath, const fs::path& errPath)
      : m_outPath(outPath), m_errPath(errPath) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&inherit](const fs::path& path) {
      return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = create(outPath);
    const HANDLE err = create(errPath);
    start(commandLine, out, err, CREATE_NO_WINDOW);
    ::CloseHandle(out);
    ::CloseHandle(err);
  }
  // A child on this process's console, with its standard output and error
  // there, as when it is started in a console window: Wine hands its console
  // to a child only when the parent's own standard handles are that console.
  // The handle must be inheritable; wait() then gives no output text.
  Child(const std::wstring& commandLine, HANDLE console) {
    const HANDLE outBefore = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE errBefore = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, console);
    ::SetStdHandle(STD_ERROR_HANDLE, console);
    start(commandLine, console, console, 0);
    ::SetStdHandle(STD_OUTPUT_HANDLE, outBefore);
    ::SetStdHandle(STD_ERROR_HANDLE, errBefore);
  }
  ~Child() {
    if (m_process == nullptr) return;
    if (::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) kill();
    ::CloseHandle(m_process);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  [[nodiscard]] bool started() const { return m_process != nullptr; }
  [[nodiscard]] bool ended() const { return m_process == nullptr || ::WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT; }

  // As a kill from the task manager: no chance to clean up.
  void kill() const {
    ::TerminateProcess(m_process, 9);
    ::WaitForSingleObject(m_process, 10'000);
  }

  // Waits for the end, killing the child when it outlives the time.
  Finished wait(std::chrono::milliseconds longest = std::chrono::seconds{20}) const {
    Finished finished;
    if (m_process == nullptr) return finished;
    if (::WaitForSingleObject(m_process, static_cast<DWORD>(longest.count())) == WAIT_TIMEOUT) kill();
    ::GetExitCodeProcess(m_process, &finished.exitCode);
    if (!m_outPath.empty()) finished.out = readFile(m_outPath);
    if (!m_errPath.empty()) finished.err = readFile(m_errPath);
    return finished;
  }

 private:
  void start(const std::wstring& commandLine, HANDLE out, HANDLE err, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = commandLine;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process)) {
      m_process = process.hProcess;
      ::CloseHandle(process.hThread);
    }
  }

  HANDLE m_process = nullptr;
  fs::path m_outPath;
  fs::path m_errPath;
};

// The command line of quorvane-batch with these UTF-8 arguments, each quoted
// by the C runtime's rules (no cmd.exe in between).
inline std::wstring batchCommandLine(const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + batchPath().wstring() + L"\"";
  for (const std::string& argument : arguments) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : wide(argument)) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    line += L" " + quoted + L"\"";
  }
  return line;
}

}  // namespace quorvane::batch::windows_test
