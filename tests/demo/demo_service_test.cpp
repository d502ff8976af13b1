// Runs the real demo service binary on a free loopback port and asks it once
// per endpoint, the way scripts/run and the end-to-end tests use it.

#include <httplib.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tools/demo-service/demo_answers.h"

// Passed to posix_spawn so the service runs with the test's own environment.
extern char** environ;

namespace {

// How long readFirstLine waits for the service's first line.
constexpr auto kStartTimeout = std::chrono::seconds{10};
// How long waitForExit waits after the service is asked to end.
constexpr auto kStopTimeout = std::chrono::seconds{10};

// The demo service as a child process; stops it on destruction so a failing
// test leaves nothing behind.
class DemoServiceProcess {
 public:
  // The default port of 0 leaves the choice to the service, which names the port it took in its
  // first line, read by readPort.
  explicit DemoServiceProcess(int port = 0) {
    int fds[2];
    // On failure m_pid and m_stdout stay -1: started() is false and the destructor does nothing.
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and both original ends are closed, so the
    // child holds the pipe only through stdout.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // posix_spawn takes non-const char* arguments, so each one is copied into a writable array.
    char path[] = QUORVANE_DEMO_SERVICE_PATH;
    char portFlag[] = "--port";
    std::string portText = std::to_string(port);
    char* argv[] = {path, portFlag, portText.data(), nullptr};
    // Failure resets m_pid to -1 so that no later kill can be sent to process -1.
    if (posix_spawn(&m_pid, path, &actions, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed so the child is the only writer: read then returns 0 once
    // the child exits instead of waiting forever.
    close(fds[1]);
    m_stdout = fds[0];
  }

  // SIGKILL then waitpid so a failing test leaves neither a running service nor a zombie; after
  // terminate or waitForExit m_pid is -1 and this is skipped.
  ~DemoServiceProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) close(m_stdout);
  }

  DemoServiceProcess(const DemoServiceProcess&) = delete;
  DemoServiceProcess& operator=(const DemoServiceProcess&) = delete;

  [[nodiscard]] bool started() const { return m_pid > 0; }

  // The port from the "listening on" line, or -1.
  [[nodiscard]] int readPort() {
    const std::string line = readFirstLine();
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "first line: " << line;
      return -1;
    }
    return std::stoi(line.substr(prefix.size()));
  }

  // Sends SIGTERM and waits for the exit.
  [[nodiscard]] int terminate() {
    if (m_pid <= 0) return -1;  // kill(-1, ...) would signal every process
    // SIGTERM lets the service shut down by itself; the tests expect exit code 0 from that.
    kill(m_pid, SIGTERM);
    return waitForExit();
  }

  // The exit status, or -1 when the process did not end in time.
  [[nodiscard]] int waitForExit() {
    if (m_pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG checks without blocking, so the loop polls every 10 ms until the deadline; m_pid
      // is cleared once the child is reaped.
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        // A death by signal maps to 128 plus the signal number, as shells report it: SIGKILL, 9,
        // gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return -1;
  }

 private:
  // The first line the service prints, or what arrived before the deadline.
  [[nodiscard]] std::string readFirstLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (line.find('\n') == std::string::npos) {
      // Each pass recomputes the time left, so several short reads together never wait past the
      // start deadline.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd pfd{m_stdout, POLLIN, 0};
      // A timeout, a poll error or the deadline already passed ends the loop with whatever
      // arrived.
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      const ssize_t n = read(m_stdout, buffer, sizeof buffer);
      // n is 0 when the service exits and closes the pipe.
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    // Without a newline, find gives npos and the whole partial text is returned, which readPort
    // reports as a failure.
    return line.substr(0, line.find('\n'));
  }

  pid_t m_pid = -1;
  int m_stdout = -1;
};

TEST(DemoService, AnswersBothEndpointsOnLoopbackAndStopsOnSigterm) {
  DemoServiceProcess service;
  ASSERT_TRUE(service.started()) << QUORVANE_DEMO_SERVICE_PATH;

  const int port = service.readPort();
  ASSERT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(std::chrono::seconds{5});
  client.set_read_timeout(std::chrono::seconds{5});
  client.set_write_timeout(std::chrono::seconds{5});

  struct Row {
    const char* name;
    std::string target;
    int status;
    std::string body;  // empty: only the status is checked
  };
  // The expected bodies come from the same answer functions the service uses, so the test follows
  // any change to the answers.
  const Row rows[] = {
      {"recommended words for a percent-encoded seed",
       "/recomword/recomWordCache_findRecomWord.htm?area_id=&word=%E4%B8%AD%E6%96%87", 200,
       quorvane::demo::recommendedWordsAnswer("中文")},
      {"volumes for a percent-encoded keyword",
       "/trade/wordPv_statistics.htm?area_id=&word=%E4%B8%AD%E6%96%87", 200,
       quorvane::demo::volumeStatsAnswer("中文")},
      {"unknown path", "/nothing/here.htm?word=x", 404, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = client.Get(row.target);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, row.status);
    if (row.status == 200) {
      EXPECT_EQ(result->body, row.body);
      // Both endpoints must name JSON in UTF-8; the 404 row is checked only for a non-empty body.
      EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    } else {
      EXPECT_FALSE(result->body.empty());
    }
  }

  EXPECT_EQ(service.terminate(), 0);
}

TEST(DemoService, RefusesToShareAPortWithARunningInstance) {
  DemoServiceProcess first;
  ASSERT_TRUE(first.started());
  const int port = first.readPort();
  ASSERT_GT(port, 0);

  // The second instance asks for the port the first already holds and must exit with code 1 on its
  // own while the first still ends cleanly.
  DemoServiceProcess second(port);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.waitForExit(), 1);
  EXPECT_EQ(first.terminate(), 0);
}

// The help and the errors in the user's language or --lang's, with the same
// exit codes in both.
TEST(DemoService, SpeaksTheUsersLanguageWithTheSameExitCodes) {
  const struct {
    const char* name;
    const char* arguments;
    int exitCode;
    const char* chineseText;
    const char* englishText;
  } rows[] = {
      {"help", "--help", 0, "用法：quorvane-demo-service", "usage: quorvane-demo-service"},
      {"a bad number", "--port x", 2, "--port 只接受 0 到 65535 的数字，不接受 x", "--port takes a number from 0 to 65535, not x"},
      {"an unknown option", "--bogus", 2, "在 127.0.0.1 上按关键词服务的格式提供", "Serves made-up keyword answers"},
      {"a bad --lang", "--lang fr", 2, "fr 既不是 zh 也不是 en", "fr is neither zh nor en"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool chinese : {true, false}) {
      // LANGUAGE, LC_ALL and LC_MESSAGES are emptied so LANG alone picks the language; the path is
      // single-quoted for the shell and 2>&1 captures the errors with the help.
      const std::string command = std::string("LANGUAGE= LC_ALL= LC_MESSAGES= LANG=") +
                                  (chinese ? "zh_CN.UTF-8" : "en_US.UTF-8") + " '" + QUORVANE_DEMO_SERVICE_PATH +
                                  "' " + row.arguments + " 2>&1";
      std::FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string output;
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
      const int status = pclose(pipe);
      // A run ended by a signal counts as -1, which no row expects.
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.exitCode);
      EXPECT_NE(output.find(chinese ? row.chineseText : row.englishText), std::string::npos) << output;
    }
  }
  // --lang wherever it stands, over the environment.
  std::FILE* pipe = popen((std::string("LANG=en_US.UTF-8 '") + QUORVANE_DEMO_SERVICE_PATH + "' --help --lang zh").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // One byte is kept back so the buffer stays a terminated string for the failure message.
  char buffer[64] = {};
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  EXPECT_TRUE(std::string_view(buffer, got).starts_with("用法：")) << buffer;
}

}  // namespace
