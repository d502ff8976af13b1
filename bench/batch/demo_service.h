/*
 * Starts the demo keyword service as a child process on port 0, reads its first stdout line
 * through a pipe to learn the host, and terminates and reaps it on destruction. host() stays empty
 * when the service could not start or did not announce itself within the poll timeouts, so callers
 * must check it before use; copying is deleted so that only one object owns the child.
 */
#pragma once

// The demo keyword service as a child process on a free port of 127.0.0.1,
// for the timing programs that mine from it; stopped when this goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace quorvane::bench {

class DemoService {
 public:
  DemoService() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // posix_spawn takes a mutable argv, hence the local char arrays instead of string literals.
    char path[] = QUORVANE_DEMO_SERVICE;
    char portFlag[] = "--port";
    char port[] = "0";
    char* argv[] = {path, portFlag, port, nullptr};
    if (posix_spawn(&m_pid, path, &actions, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string line;
    char c = 0;
    pollfd pfd{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10'000) > 0 && read(fds[0], &c, 1) == 1) line += c;
    close(fds[0]);
    const std::string prefix = "listening on ";
    // Without the prefix, m_host stays empty.
    if (line.rfind(prefix, 0) == 0) m_host = line.substr(prefix.size(), line.find('\n') - prefix.size());
  }
  ~DemoService() {
    // m_pid stays -1 when the pipe or the spawn failed, so no process is signalled.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  [[nodiscard]] const std::string& host() const { return m_host; }

 private:
  pid_t m_pid = -1;
  std::string m_host;
};

}  // namespace quorvane::bench
