#include "library/postgres.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "library/libpq_library.h"
#include "tests/support/environment.h"
#include "tests/support/postgres_server.h"
#include "tests/support/scripted_server.h"

namespace quorvane::library::postgres {
namespace {

using ::quorvane::testing::PostgresServer;

class PostgresConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      m_server = &::quorvane::testing::sharedPostgresServer();
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
  }

  [[nodiscard]] PostgresServer& server() const { return *m_server; }
  [[nodiscard]] std::string port() const { return std::to_string(m_server->port()); }
  // Where errors say the library is, for `user` in `database`.
  [[nodiscard]] std::string place(std::string_view user, std::string_view database) const {
    return "postgresql://" + std::string(user) + "@127.0.0.1:" + port() + "/" + std::string(database);
  }

 private:
  PostgresServer* m_server = nullptr;
};

// The value libpq used for a connection option.
std::string optionOf(const Connection& connection, std::string_view keyword) {
  const LibpqLibrary& pq = *libpqLibrary();  // loaded by the connection
  std::string value;
  PQconninfoOption* options = pq.conninfo(connection.handle());
  for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; ++option) {
    if (keyword == option->keyword && option->val != nullptr) value = option->val;
  }
  pq.conninfoFree(options);
  return value;
}

std::string errorOf(std::string_view address) {
  try {
    Connection connection(address, "open");
  } catch (const LibraryError& error) {
    return error.what();
  }
  ADD_FAILURE() << "connected to " << address;
  return {};
}

TEST_F(PostgresConnection, ConnectsByScramWithATimeOutAndUtf8UnlessTheAddressSetsOne) {
  Connection plain(server().superuserUri(), "open");
  EXPECT_EQ(plain.place(), place(PostgresServer::kSuperuser, "postgres"));
  EXPECT_TRUE(plain.query("SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid WHERE rolname = current_user")
                  .boolean(0, 0));
  EXPECT_EQ(optionOf(plain, "connect_timeout"), std::to_string(kConnectTimeoutSeconds));
  EXPECT_EQ(plain.query("SHOW client_encoding").value(0, 0), "UTF8");

  // The address's own time-out stands; its client encoding does not, since
  // every text crossing here is UTF-8.
  Connection own(server().superuserUri() + "?connect_timeout=3&client_encoding=LATIN1", "open");
  EXPECT_EQ(optionOf(own, "connect_timeout"), "3");
  EXPECT_EQ(own.query("SHOW client_encoding").value(0, 0), "UTF8");
}

TEST_F(PostgresConnection, RoundTripsKeywordsByteForByteAsBytea) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  struct Row {
    const char* name;
    std::string keyword;
  };
  const Row rows[] = {
      {"Chinese text", "\xE9\x95\xBF\xE5\xB0\xBE\xE8\xAF\x8D"},  // 长尾词
      {"GBK bytes, not UTF-8", "\xB3\xA4\xCE\xB2\xB4\xCA"},      // 长尾词 in GBK
      {"NUL inside", std::string("a\0b", 3)},
      {"empty", ""},
      {"every byte value", everyByte},
  };
  Connection connection(server().superuserUri(), "write");
  connection.execute("CREATE TEMP TABLE words (word bytea PRIMARY KEY)");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result stored = connection.query("INSERT INTO words (word) VALUES ($1) RETURNING octet_length(word)",
                                           Parameters().bytes(row.keyword));
    EXPECT_EQ(stored.integer(0, 0), static_cast<std::int64_t>(row.keyword.size()));
    // Compared on the server, byte for byte.
    const Result found = connection.query("SELECT word FROM words WHERE word = $1", Parameters().bytes(row.keyword));
    ASSERT_EQ(found.rows(), 1);
    EXPECT_FALSE(found.isNull(0, 0));
    EXPECT_EQ(found.value(0, 0), row.keyword);
  }

  // Sorted as bytes, as the file sorts them.
  std::vector<std::string> expected;
  for (const Row& row : rows) expected.push_back(row.keyword);
  std::sort(expected.begin(), expected.end());
  const Result sorted = connection.query("SELECT word FROM words ORDER BY word");
  std::vector<std::string> got;
  for (int i = 0; i < sorted.rows(); ++i) got.emplace_back(sorted.value(i, 0));
  EXPECT_EQ(got, expected);
}

TEST_F(PostgresConnection, RefusesAWrongPasswordNamingTheServerButNoPassword) {
  struct Row {
    const char* name;
    std::string address;
    const char* environmentPassword;
  };
  const std::string user(PostgresServer::kSuperuser);
  const Row rows[] = {
      {"in the user info", server().uri(user, "Wrong-Secret-1", "postgres"), nullptr},
      {"in a parameter", server().uri(user, "", "postgres") + "?password=Wrong-Secret-2", nullptr},
      {"in a key=value string",
       "host=127.0.0.1 port=" + port() + " dbname=postgres user=" + user + " password=Wrong-Secret-3", nullptr},
      {"from PGPASSWORD", server().uri(user, "", "postgres"), "Wrong-Secret-4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.environmentPassword != nullptr) ::quorvane::testing::setEnvironment("PGPASSWORD", row.environmentPassword);
    const std::string message = errorOf(row.address);
    ::quorvane::testing::unsetEnvironment("PGPASSWORD");
    EXPECT_TRUE(message.starts_with("cannot open " + place(user, "postgres") + ": ")) << message;
    EXPECT_NE(message.find("password authentication failed for user \"" + user + "\""), std::string::npos) << message;
    EXPECT_EQ(message.find("Wrong-Secret"), std::string::npos) << message;
    EXPECT_EQ(message.find(server().superuserPassword()), std::string::npos) << message;
  }
}

// Where libpq reads an address differently from its writer, it quotes the
// piece it could not use: here, each time, a piece of the password.
TEST_F(PostgresConnection, KeepsThePasswordOutOfLibpqsComplaintsAboutAnAddress) {
  const std::string hostAndPort = "127.0.0.1:" + port();
  const std::string rows[] = {
      "postgresql://me:Sekrit%zzSekrit@" + hostAndPort + "/postgres",
      "postgresql://me:Sekrit%00Sekrit@" + hostAndPort + "/postgres",
      "postgresql://me:Sekrit@Sekrit@" + hostAndPort + "/postgres",
      "postgresql://me:Sekrit/Sekrit@" + hostAndPort + "/postgres",
      "postgresql://" + hostAndPort + "/postgres?password=Sekrit%zz",
      "postgresql://" + hostAndPort + "/postgres?password=Sekrit&Sekrit",
      "host=127.0.0.1 port=" + port() + " password=Sekrit Sekrit",
  };
  for (const std::string& address : rows) {
    SCOPED_TRACE(address);
    const std::string message = errorOf(address);
    EXPECT_TRUE(message.starts_with("cannot open ")) << message;
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
    EXPECT_EQ(message.find("Sekrit"), std::string::npos) << message;
  }
}

// A libpq with SSL (Debian's) hears from the test server, which offers none;
// one without (the Windows build's, for now) cannot ask, and says so.
TEST_F(PostgresConnection, RefusesAnAddressThatRequiresSslNamingTheServerButNoPassword) {
  ASSERT_NE(libpqLibrary(), nullptr) << libpqFailure();
  const bool sslBuilt = libpqLibrary()->sslAttribute(nullptr, "library") != nullptr;
  struct Row {
    const char* name;
    std::string address;
    const char* environmentMode;
    const char* mode;
  };
  const Row rows[] = {
      {"sslmode=require", server().superuserUri() + "?sslmode=require", nullptr, "require"},
      {"sslmode=verify-full", server().superuserUri() + "?sslmode=verify-full", nullptr, "verify-full"},
      {"from PGSSLMODE", server().superuserUri(), "verify-ca", "verify-ca"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.environmentMode != nullptr) ::quorvane::testing::setEnvironment("PGSSLMODE", row.environmentMode);
    const std::string message = errorOf(row.address);
    ::quorvane::testing::unsetEnvironment("PGSSLMODE");
    EXPECT_TRUE(message.starts_with("cannot open " + place(PostgresServer::kSuperuser, "postgres") + ": ")) << message;
    EXPECT_EQ(message.find(server().superuserPassword()), std::string::npos) << message;
    const std::string reason = sslBuilt ? "server does not support SSL, but SSL was required"
                                        : "SSL is not available in this build of Quorvane, and sslmode=" +
                                              std::string(row.mode) + " requires it";
    EXPECT_TRUE(message.ends_with(reason)) << message;
  }
}

// Needs no server of its own; the time is shown, not tested.
TEST(PostgresConnectionWithoutServer, ReportsAServerThatIsNotThereWithinSeconds) {
  ::quorvane::testing::ScriptedServer silent;  // takes the connection, never answers
  silent.replyAlways({.neverAnswer = true});
  struct Row {
    const char* name;
    std::uint16_t port;
    const char* parameters;
    const char* reason;
  };
  const Row rows[] = {
      {"nothing listens on the port", ::quorvane::testing::refusedPort(), "", "Connection refused"},
      {"a server that never answers", silent.port(), "?connect_timeout=2", "timeout expired"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string place = "postgresql://me@127.0.0.1:" + std::to_string(row.port) + "/kw";
    const auto start = std::chrono::steady_clock::now();
    const std::string message = errorOf(place + row.parameters);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%s: reported in %lld ms: %s\n", row.name, static_cast<long long>(took.count()), message.c_str());
    EXPECT_TRUE(message.starts_with("cannot open " + place + ": ")) << message;
    EXPECT_NE(message.find(row.reason), std::string::npos) << message;
  }
}

TEST_F(PostgresConnection, ReportsARefusalWithTheServersSqlState) {
  server().createDatabase("team", PostgresServer::kSuperuser);
  server().runSql("CREATE TABLE words (word bytea PRIMARY KEY)", "team");
  server().createRole("reader", "reader-pw");
  server().runSql("GRANT SELECT ON words TO reader", "team");

  Connection reader(server().uri("reader", "reader-pw", "team"), "write");
  EXPECT_EQ(reader.query("SELECT count(*) FROM words").integer(0, 0), 0);
  try {
    (void)reader.query("INSERT INTO words (word) VALUES ($1)", Parameters().bytes("x"));
    ADD_FAILURE() << "a reader wrote";
  } catch (const ServerError& error) {
    EXPECT_STREQ(error.what(), ("cannot write " + place("reader", "team") + ": permission denied for table words").c_str());
    EXPECT_EQ(error.sqlState(), "42501");
    EXPECT_FALSE(error.connectionLost());
  }
}

TEST_F(PostgresConnection, KeepsWhatATransactionCommitsAndReadsOneState) {
  server().runSql("CREATE TABLE ledger (n bigint NOT NULL)");
  Connection writer(server().superuserUri(), "write");
  Connection other(server().superuserUri(), "write");
  const auto count = [&] { return writer.query("SELECT count(*) FROM ledger").integer(0, 0); };
  const auto insert = [](Connection& connection, std::int64_t n) {
    (void)connection.query("INSERT INTO ledger (n) VALUES ($1)", Parameters().integer(n));
  };
  {
    Transaction dropped(writer);
    insert(writer, 1);
  }
  EXPECT_EQ(count(), 0);
  {
    Transaction kept(writer);
    insert(writer, 2);
    kept.commit();
  }
  EXPECT_EQ(count(), 1);
  {
    // A failed statement leaves nothing for COMMIT to keep, and COMMIT says so.
    Transaction failed(writer);
    insert(writer, 3);
    EXPECT_THROW((void)writer.query("INSERT INTO ledger (n) VALUES ($1)", Parameters().text("three")), ServerError);
    EXPECT_THROW(failed.commit(), ServerError);
  }
  EXPECT_EQ(count(), 1);

  {
    ReadTransaction read(writer);
    EXPECT_EQ(count(), 1);
    insert(other, 4);
    EXPECT_EQ(count(), 1);
    EXPECT_THROW(insert(writer, 5), ServerError);  // a read does not write
  }
  EXPECT_EQ(count(), 2);
}

}  // namespace
}  // namespace quorvane::library::postgres
