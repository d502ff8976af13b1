#include "tests/support/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "library/libpq_library.h"
#include "library/postgres.h"
#include "tests/support/scripted_server.h"

// Starting one of Debian's servers, on Linux.

extern char** environ;

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLongestStart = std::chrono::seconds{60};
// Another program may take the free port between our look and the server's
// bind; the server is then started again on another.
constexpr int kStartAttempts = 5;

// Whether the server takes connections yet: the superuser's, the one role it
// has. A server that is starting refuses them.
bool accepting(const std::string& superuserUri) {
  try {
    const library::postgres::Connection connection(superuserUri + "?connect_timeout=2", "wait for");
    return true;
  } catch (const library::LibraryError&) {
    return false;
  }
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Who runs the server: the user running the tests, or under root (which
// initdb and postgres refuse) Debian's `postgres` user.
struct ServerUser {
  bool isOther = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

ServerUser serverUser() {
  if (geteuid() != 0) return {false, geteuid(), getegid()};
  const passwd* entry = getpwnam("postgres");
  if (entry == nullptr) {
    throw std::runtime_error(
        "the tests run as root, which PostgreSQL's initdb refuses, and there is no `postgres` user to run the "
        "server as: install Debian's postgresql package (scripts/install-deps does)");
  }
  return {true, entry->pw_uid, entry->pw_gid};
}

// The newest server Debian installed: /usr/lib/postgresql/<version>/bin.
fs::path serverPrograms() {
  const fs::path root = "/usr/lib/postgresql";
  fs::path found;
  int foundVersion = -1;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    const fs::path bin = entry.path() / "bin";
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "postgres")) continue;
    const int version = std::stoi(name);
    if (version > foundVersion) {
      found = bin;
      foundVersion = version;
    }
  }
  if (found.empty()) {
    throw std::runtime_error(
        "no PostgreSQL server to test against: found no initdb and postgres in /usr/lib/postgresql/*/bin; install "
        "Debian's postgresql package (scripts/install-deps does)");
  }
  return found;
}

void giveTo(const ServerUser& user, const fs::path& path) {
  if (user.isOther && chown(path.c_str(), user.uid, user.gid) != 0) {
    throw std::runtime_error("cannot give " + path.string() + " to the postgres user");
  }
}

// Starts a program as the server's user, its output appended to `log`. The
// kernel sends it `deathSignal` should the calling thread end first (the
// test program's main thread: should the program crash), so that no server
// outlives its tests.
pid_t startProgram(const ServerUser& user, const std::vector<std::string>& arguments, const fs::path& log,
                   const fs::path& folder, int deathSignal) {
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in a copy of a threaded process.
  std::vector<std::string> argv = arguments;
  std::vector<char*> argvPointers;
  for (std::string& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  const std::string logPath = log.string();
  const std::string folderPath = folder.string();
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in < 0 || out < 0) _exit(126);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  // The test program's own sockets and files stay with it.
  close_range(3, ~0U, 0);
  if (user.isOther) {
    if (setgroups(1, &user.gid) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(126);
  }
  // After the change of user, which clears it.
  prctl(PR_SET_PDEATHSIG, deathSignal);
  if (getppid() != parent) _exit(126);
  if (chdir(folderPath.c_str()) != 0) _exit(126);
  execve(argvPointers[0], argvPointers.data(), environ);
  _exit(127);
}

// The exit status of a child that ended, or nothing while it runs.
std::optional<int> endedWith(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  return status;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string randomPassword() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string password = "pw-";
  for (int i = 0; i < 20; ++i) password += kHex[random() % 16];
  return password;
}

}  // namespace

PostgresServer::PostgresServer() : m_password(randomPassword()) {
  // Without libpq no connection could tell that the server is up.
  if (library::libpqLibrary() == nullptr) throw std::runtime_error(library::libpqFailure());
  const auto started = Clock::now();
  const ServerUser user = serverUser();
  const fs::path bin = serverPrograms();
  const fs::path folder = m_folder.path();
  const fs::path data = folder / "data";
  const fs::path log = folder / "server.log";
  const fs::path passwordFile = folder / "superuser-password";
  giveTo(user, folder);
  writeFile(passwordFile, m_password + "\n");
  giveTo(user, passwordFile);

  const pid_t initdb = startProgram(user,
                                    {(bin / "initdb").string(), "--pgdata=" + data.string(),
                                     "--username=" + std::string(kSuperuser), "--pwfile=" + passwordFile.string(),
                                     "--auth=scram-sha-256", "--encoding=UTF8", "--locale=C", "--no-sync",
                                     "--no-instructions"},
                                    log, folder, SIGKILL);
  int status = 0;
  if (initdb < 0 || waitpid(initdb, &status, 0) != initdb || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("initdb failed (" + describeStatus(status) + "):\n" + readFile(log));
  }
  fs::remove(passwordFile);
  // Passwords, by SCRAM, for every connection: over TCP from 127.0.0.1 alone,
  // and over the socket in the test's folder.
  writeFile(data / "pg_hba.conf",
            "local all all scram-sha-256\n"
            "host all all 127.0.0.1/32 scram-sha-256\n");
  giveTo(user, data / "pg_hba.conf");
  const auto initialised = Clock::now();

  for (int attempt = 1; m_serverPid < 0; ++attempt) {
    m_port = refusedPort();  // free at this moment
    // A server that is thrown away: no waiting for the disk.
    m_launch = [user, bin, data, folder, log, this] {
      return startProgram(user,
                          {(bin / "postgres").string(), "-D", data.string(), "-p", std::to_string(m_port), "-c",
                           "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=" + folder.string(), "-c",
                           "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"},
                          log, folder, SIGQUIT);
    };
    m_serverPid = m_launch();
    if (m_serverPid < 0) throw std::runtime_error("cannot start postgres");
    const auto deadline = Clock::now() + kLongestStart;
    while (!accepting(superuserUri())) {
      if (const std::optional<int> ended = endedWith(m_serverPid)) {
        m_serverPid = -1;
        const std::string serverLog = readFile(log);
        if (attempt < kStartAttempts && serverLog.find("could not bind") != std::string::npos) break;
        throw std::runtime_error("postgres ended at its start (" + describeStatus(*ended) + "):\n" + serverLog);
      }
      if (Clock::now() > deadline) {
        stop();
        throw std::runtime_error("postgres did not accept connections within a minute:\n" + readFile(log));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
  }
  m_startTime = since(started);
  std::printf("PostgreSQL server of %s on 127.0.0.1:%u: initdb %lld ms, start %lld ms\n", bin.c_str(),
              static_cast<unsigned>(m_port),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(initialised - started).count()),
              static_cast<long long>(since(initialised).count()));
  std::fflush(stdout);
}

PostgresServer::~PostgresServer() {
  if (m_serverPid < 0) return;  // started elsewhere, and stopped there
  const auto stopping = Clock::now();
  stop();
  std::printf("PostgreSQL server stopped in %lld ms\n", static_cast<long long>(since(stopping).count()));
  std::fflush(stdout);
}

void PostgresServer::restart(std::chrono::milliseconds down) {
  if (!m_launch) throw std::runtime_error("a server started elsewhere cannot be restarted here");
  // A fast shutdown, as an administrator's restart does: connections are
  // cut, and what was committed stays. An immediate one would lose the last
  // commits, which this server (synchronous_commit off) has not written yet.
  kill(m_serverPid, SIGINT);
  waitpid(m_serverPid, nullptr, 0);
  m_serverPid = -1;
  std::this_thread::sleep_for(down);
  m_serverPid = m_launch();
  const auto deadline = Clock::now() + kLongestStart;
  while (!accepting(superuserUri())) {
    if (m_serverPid < 0 || endedWith(m_serverPid) || Clock::now() > deadline) {
      m_serverPid = -1;
      throw std::runtime_error("postgres did not start again");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
}

void PostgresServer::stop() noexcept {
  if (m_serverPid < 0) return;
  // Immediate shutdown: the server's children end at once and nothing is
  // written, since the folder goes next.
  kill(m_serverPid, SIGQUIT);
  waitpid(m_serverPid, nullptr, 0);
  m_serverPid = -1;
}

}  // namespace quorvane::testing
