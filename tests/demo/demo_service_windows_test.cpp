// The Windows demo service as a program: started on a free port, asked once
// per endpoint with the program's own httpGet, then ended.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "service/http_get.h"
#include "service/keyword_service.h"
#include "tools/demo-service/demo_answers.h"

namespace {

// Owns a kernel handle.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
  ~Handle() {
    if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  [[nodiscard]] HANDLE get() const { return m_handle; }
  HANDLE* put() { return &m_handle; }

 private:
  HANDLE m_handle;
};

// The service next to the tests in the build tree, found from this program's
// own path, so the test needs no path of the build machine.
std::wstring servicePath() {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + QUORVANE_DEMO_SERVICE_FROM_TEST;
}

class DemoServiceProcess {
 public:
  DemoServiceProcess() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle write;
    if (!::CreatePipe(m_stdout.put(), write.put(), &inherit, 0)) return;
    ::SetHandleInformation(m_stdout.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write.get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + servicePath() + L"\" --port 0";
    PROCESS_INFORMATION process{};
    // No console window: one would take the focus from the window tests that
    // run beside this one on the same display.
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                         &startup, &process)) {
      *m_process.put() = process.hProcess;
      ::CloseHandle(process.hThread);
    }
  }
  ~DemoServiceProcess() {
    if (m_process.get() != nullptr) {
      ::TerminateProcess(m_process.get(), 0);
      ::WaitForSingleObject(m_process.get(), 10'000);
    }
  }
  DemoServiceProcess(const DemoServiceProcess&) = delete;
  DemoServiceProcess& operator=(const DemoServiceProcess&) = delete;

  [[nodiscard]] bool started() const { return m_process.get() != nullptr; }

  // The first line the service prints; ReadFile ends when the service writes
  // it (or exits).
  [[nodiscard]] std::string firstLine() {
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (line.size() < 200 && ::ReadFile(m_stdout.get(), &c, 1, &read, nullptr) && read == 1 && c != '\n') {
      if (c != '\r') line += c;
    }
    return line;
  }

 private:
  Handle m_process;
  Handle m_stdout;
};

TEST(DemoServiceOnWindows, AnswersBothEndpoints) {
  DemoServiceProcess service;
  ASSERT_TRUE(service.started()) << ::GetLastError();
  const std::string line = service.firstLine();
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const std::string base = "http://127.0.0.1:" + line.substr(prefix.size());

  const std::string query = std::string(quorvane::kKeywordQuery) + "%E4%B8%AD%E6%96%87";
  EXPECT_EQ(quorvane::httpGet(base + std::string(quorvane::kRecommendedWordsPath) + query),
            quorvane::demo::recommendedWordsAnswer("\xE4\xB8\xAD\xE6\x96\x87"));
  EXPECT_EQ(quorvane::httpGet(base + std::string(quorvane::kVolumeStatsPath) + query),
            quorvane::demo::volumeStatsAnswer("\xE4\xB8\xAD\xE6\x96\x87"));
}

}  // namespace
