#include "tests/support/postgres_server.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "library/libpq_library.h"
#include "library/postgres.h"
#include "text/percent_encoding.h"

// What a server is to the tests, wherever it runs: its addresses and the
// superuser's SQL. Starting one is the system's part
// (postgres_server_posix.cpp, postgres_server_windows.cpp).

namespace quorvane::testing {
namespace {

std::string quoted(std::string_view text, char quote) {
  std::string result(1, quote);
  for (char c : text) {
    if (c == quote) result += quote;
    result += c;
  }
  result += quote;
  return result;
}

std::string identifier(std::string_view name) { return quoted(name, '"'); }
std::string literal(std::string_view text) { return quoted(text, '\''); }

// A keyword's value in a parsed address; empty when the address sets none.
std::string optionOf(const PQconninfoOption* options, std::string_view keyword) {
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (keyword == option->keyword && option->val != nullptr) return option->val;
  }
  return {};
}

}  // namespace

PostgresServer::PostgresServer(std::string_view superuserUri) {
  // Its password is not repeated in any complaint here.
  const std::string what = std::string("the server in ") + kServerUriVariable;
  const library::LibpqLibrary* pq = library::libpqLibrary();
  if (pq == nullptr) throw std::runtime_error(library::libpqFailure());
  char* parseError = nullptr;
  PQconninfoOption* options = pq->conninfoParse(std::string(superuserUri).c_str(), &parseError);
  if (options == nullptr) {
    pq->freemem(parseError);
    throw std::runtime_error(what + " is not a PostgreSQL address");
  }
  const std::string user = optionOf(options, "user");
  const std::string host = optionOf(options, "host");
  const std::string port = optionOf(options, "port");
  m_password = optionOf(options, "password");
  pq->conninfoFree(options);
  if (user != kSuperuser || m_password.empty()) {
    throw std::runtime_error(what + " must name the user " + std::string(kSuperuser) + " with a password");
  }
  // The tests talk to servers on 127.0.0.1 alone.
  if (host != "127.0.0.1") throw std::runtime_error(what + " must be on 127.0.0.1, not " + host);
  const bool digits = !port.empty() && port.size() <= 5 &&
                      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoi(port) == 0 || std::stoi(port) > 65535) {
    throw std::runtime_error(what + " has no port, or a port that is not one: " + port);
  }
  m_port = static_cast<std::uint16_t>(std::stoi(port));
}

std::string PostgresServer::uri(std::string_view user, std::string_view password, std::string_view database) const {
  std::string uri = "postgresql://" + text::percentEncode(user);
  if (!password.empty()) {
    uri += ':';
    uri += text::percentEncode(password);
  }
  return uri + "@127.0.0.1:" + std::to_string(m_port) + "/" + text::percentEncode(database);
}

std::string PostgresServer::superuserUri(std::string_view database) const {
  return uri(kSuperuser, m_password, database);
}

void PostgresServer::runSql(std::string_view sql, std::string_view database) const {
  try {
    library::postgres::Connection connection(superuserUri(database), "set up");
    connection.execute(std::string(sql).c_str());
  } catch (const library::LibraryError& error) {
    throw std::runtime_error("SQL failed on the test server: " + std::string(error.what()) + " in: " + std::string(sql));
  }
}

void PostgresServer::createRole(std::string_view name, std::string_view password) const {
  runSql("CREATE ROLE " + identifier(name) + " LOGIN PASSWORD " + literal(password));
}

void PostgresServer::createDatabase(std::string_view name, std::string_view owner) const {
  runSql("CREATE DATABASE " + identifier(name) + " OWNER " + identifier(owner));
}

PostgresServer& sharedPostgresServer() {
  static std::mutex mutex;
  static std::unique_ptr<PostgresServer> server;
  static std::string failure;
  static bool tried = false;
  const std::lock_guard lock(mutex);
  if (!tried) {
    tried = true;
    try {
      const char* uri = std::getenv(kServerUriVariable);
      server = uri != nullptr && *uri != '\0' ? std::make_unique<PostgresServer>(uri)
                                              : std::make_unique<PostgresServer>();
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  if (server == nullptr) throw std::runtime_error("the test PostgreSQL server could not start: " + failure);
  return *server;
}

}  // namespace quorvane::testing
