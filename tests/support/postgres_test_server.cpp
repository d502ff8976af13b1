// quorvane_postgres_test_server COMMAND [ARGUMENT...]: starts a PostgreSQL
// server as the tests start one (tests/support/postgres_server.h), runs
// COMMAND with the server's superuser address in QUORVANE_TEST_POSTGRES_URI,
// stops the server, and exits as COMMAND did. The Windows tests of a library
// on a server run through it: under Wine they cannot start Linux's server
// programs themselves. By hand:
//
//   quorvane_postgres_test_server cmake/wine-run build/windows/tests/library/library_postgres_test.exe

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "tests/support/postgres_server.h"

namespace {

volatile sig_atomic_t g_command = 0;
volatile sig_atomic_t g_stopSignal = 0;

// ctest's time-out or Ctrl-C ends the command, or keeps one from starting;
// the server is stopped after it.
void passOn(int signal) {
  g_stopSignal = signal;
  if (g_command > 0) kill(static_cast<pid_t>(g_command), signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvane_postgres_test_server COMMAND [ARGUMENT...]\n");
    return 2;
  }
  struct sigaction action = {};
  action.sa_handler = passOn;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  try {
    const quorvane::testing::PostgresServer server;
    setenv(quorvane::testing::kServerUriVariable, server.superuserUri().c_str(), 1);
    if (g_stopSignal != 0) return 128 + g_stopSignal;

    std::fflush(stdout);
    const pid_t command = fork();
    if (command < 0) throw std::runtime_error("cannot start a command");
    if (command == 0) {
      execvp(argv[1], argv + 1);
      std::fprintf(stderr, "quorvane_postgres_test_server: cannot run %s\n", argv[1]);
      _exit(127);
    }
    g_command = command;
    int status = 0;
    while (waitpid(command, &status, 0) < 0) {
      if (errno != EINTR) throw std::runtime_error("lost the command it ran");
    }
    g_command = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvane_postgres_test_server: %s\n", error.what());
    return 1;
  }
}
