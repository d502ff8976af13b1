#pragma once

// A real PostgreSQL server for tests: Debian's, made by initdb in a temporary
// folder and listening on a free port of 127.0.0.1 only (its Unix socket in
// that folder), with SCRAM passwords for every connection. initdb refuses to
// run as root, so under root the server runs as the `postgres` user that
// Debian's package makes; otherwise as the user running the tests.
//
// A server takes a second or two to make, so a test program shares one:
//
//   PostgresServer& server = sharedPostgresServer();  // throws if it cannot start
//   server.createRole("reader", "pw");
//   Connection c(server.uri("reader", "pw", "postgres"), "read");
//
// The server is stopped (immediate shutdown) and its folder removed when the
// program ends, whether its tests passed or not; should the program die
// instead, the kernel stops the server with it.
//
// A Windows test program, which runs under Wine and cannot start Linux's
// server programs, uses a server started on the Linux side instead: run it
// through the Linux build's quorvane_postgres_test_server, which starts one
// and hands its superuser's address over in QUORVANE_TEST_POSTGRES_URI.
// When that variable is set, a test program on any system uses that server.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/temp_files.h"

namespace quorvane::testing {

// The superuser's address of a server started for the tests by another
// program, which stops it when the tests are done.
inline constexpr char kServerUriVariable[] = "QUORVANE_TEST_POSTGRES_URI";

class PostgresServer {
 public:
  // The superuser initdb makes; its password is new for each server.
  static constexpr std::string_view kSuperuser = "quorvane_test_admin";

  // Makes and starts the server; std::runtime_error with the reason (and
  // the server's log) when it cannot, e.g. when PostgreSQL is not installed.
  PostgresServer();
  // A server started elsewhere, from its superuser's address (as
  // superuserUri() gives it); std::runtime_error when that is not one.
  explicit PostgresServer(std::string_view superuserUri);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return m_port; }
  [[nodiscard]] const std::string& superuserPassword() const { return m_password; }
  // postgresql://user:password@127.0.0.1:port/database, each part
  // percent-encoded; without a password when it is empty.
  [[nodiscard]] std::string uri(std::string_view user, std::string_view password, std::string_view database) const;
  [[nodiscard]] std::string superuserUri(std::string_view database = "postgres") const;

  // Runs SQL (one or more statements) as the superuser in `database`;
  // std::runtime_error with the server's message when it fails.
  void runSql(std::string_view sql, std::string_view database = "postgres") const;
  // A role that may log in with `password`, and nothing else until granted.
  void createRole(std::string_view name, std::string_view password) const;
  // A database owned by `owner`.
  void createDatabase(std::string_view name, std::string_view owner) const;

  // Stops the server as an administrator's restart does (connections are
  // cut, commits kept), and starts it again on the same port after `down`. A server of this program
  // only; std::runtime_error when it does not come back.
  void restart(std::chrono::milliseconds down);

  // How long initdb and the start took together.
  [[nodiscard]] std::chrono::milliseconds startTime() const { return m_startTime; }

 private:
  void stop() noexcept;

  TempFolder m_folder;
  std::string m_password;
  std::uint16_t m_port = 0;
  pid_t m_serverPid = -1;
  std::function<pid_t()> m_launch;  // starts the server program again
  std::chrono::milliseconds m_startTime{0};
};

// The one server of a test program, made when a test first asks for it and
// stopped when the program ends, or the one in QUORVANE_TEST_POSTGRES_URI.
// A server that could not start throws the same reason to every test that
// asks.
[[nodiscard]] PostgresServer& sharedPostgresServer();

}  // namespace quorvane::testing
