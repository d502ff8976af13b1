#include "library/server_address.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::library {
namespace {

TEST(ServerAddress, TellsAServerAddressFromAFile) {
  struct Row {
    const char* name;
    const char* text;
    bool isServer;
  };
  const Row rows[] = {
      {"postgresql URI", "postgresql://h/db", true},
      {"postgres URI", "postgres://h", true},
      {"a file", "kw.db", false},
      {"a Windows path", "C:\\libraries\\kw.db", false},
      {"a file whose path holds the prefix", "./postgresql://x", false},
      // libpq reads the scheme in lower case only.
      {"upper-case scheme", "POSTGRESQL://h/db", false},
      {"one slash", "postgresql:/h/db", false},
      {"key=value string", "host=h dbname=db", false},
      {"empty", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isServerAddress(row.text), row.isServer);
  }
}

TEST(ServerAddress, ShowsAnAddressWithoutItsPassword) {
  struct Row {
    const char* name;
    const char* address;
    const char* shown;
  };
  const Row rows[] = {
      {"password in the user info", "postgresql://user:secret@host:5432/db?sslmode=require",
       "postgresql://user@host:5432/db?sslmode=require"},
      {"postgres scheme", "postgres://user:secret@host/db", "postgres://user@host/db"},
      {"no password", "postgresql://user@host:5432/db", "postgresql://user@host:5432/db"},
      {"empty password", "postgresql://user:@host/db", "postgresql://user@host/db"},
      {"password without a user", "postgresql://:secret@host/db", "postgresql://host/db"},
      {"percent-encoded user stays encoded", "postgresql://us%40er:s%3Acret@host/db", "postgresql://us%40er@host/db"},
      {"password parameter among others", "postgresql://host/db?sslmode=require&password=secret&application_name=x",
       "postgresql://host/db?sslmode=require&application_name=x"},
      {"password parameter alone", "postgresql://host/db?password=secret", "postgresql://host/db"},
      {"percent-encoded parameter name", "postgresql://host/db?pass%77ord=secret", "postgresql://host/db"},
      {"unencoded '&' in a password parameter", "postgresql://host/db?password=a&b&sslmode=require",
       "postgresql://host/db?sslmode=require"},
      {"unencoded '@' in the password", "postgresql://user:pa@ss@host/db", "postgresql://user@host/db"},
      {"unencoded '/' in the password", "postgresql://user:ab/cd@host/db", "postgresql://user@host/db"},
      {"unencoded '?' and '=' in the password", "postgresql://user:a?b=c@host/db", "postgresql://user@host/db"},
      {"'@' in the database name after a port", "postgresql://host:5432/team@work",
       "postgresql://host:5432/team@work"},
      {"'@' in a parameter after a port", "postgresql://host:5432/db?user=me@corp",
       "postgresql://host:5432/db?user=me@corp"},
      {"IPv6 host", "postgresql://user:secret@[::1]:5432/db", "postgresql://user@[::1]:5432/db"},
      {"several hosts", "postgresql://user:secret@h1:5432,h2:5433/db?target_session_attrs=read-write",
       "postgresql://user@h1:5432,h2:5433/db?target_session_attrs=read-write"},
      {"key=value", "host=h port=5432 password=secret dbname=db", "host=h port=5432 dbname=db"},
      {"key=value, password first and quoted", "password='se cret' host=h", "host=h"},
      {"key=value, blanks around '='", "host=h password = secret", "host=h"},
      {"key=value, unquoted blank in the password", "host=h password=sec ret dbname=db", "host=h dbname=db"},
      {"a file", "kw.db", "kw.db"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(withoutPassword(row.address), row.shown);
  }
}

TEST(ServerAddress, FindsUnencodedDelimitersThatLibpqWouldReadAsTheHost) {
  struct Row {
    const char* name;
    const char* address;
    bool ambiguous;
  };
  const Row rows[] = {
      {"'@' in the password", "postgresql://u:pa@ss@h/db", true},
      {"'/' in the password", "postgresql://u:ab/cd@h/db", true},
      {"'@' in the user name", "postgresql://me@corp@h/db", true},
      {"encoded delimiters", "postgresql://me%40corp:a%2Fb@h/db", false},
      {"'@' in the database name", "postgresql://h:5432/team@work", false},
      {"key=value string", "host=h password=a@b", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hasUnencodedDelimiterInUserInfo(row.address), row.ambiguous);
  }
}

// Messages as libpq 15 writes them about these addresses.
TEST(ServerAddress, HidesWhatCouldBeThePasswordInLibpqsMessages) {
  struct Row {
    const char* name;
    const char* message;
    const char* address;
    const char* password;
    const char* hidden;
  };
  const Row rows[] = {
      {"percent-encoding error quotes the password", "invalid percent-encoded token: \"se%zzcret\"",
       "postgresql://u:se%zzcret@h/db", "", "invalid percent-encoded token: \"***\""},
      {"part of the password read as the host",
       "could not translate host name \"ss@127.0.0.1\" to address: Name or service not known",
       "postgresql://u:pa@ss@127.0.0.1/db", "pa",
       "could not translate host name \"***\" to address: Name or service not known"},
      {"part of the password read as the port", "invalid integer value \"ab\" for connection option \"port\"",
       "postgresql://u:ab/cd@127.0.0.1/db", "", "invalid integer value \"***\" for connection option \"port\""},
      {"percent-encoded part read as the host", "could not translate host name \"ss@h\" to address",
       "postgresql://u:pa@s%73@h/db", "pa", "could not translate host name \"***\" to address"},
      {"key=value password cut at a blank", "missing \"=\" after \"ret\" in connection info string",
       "host=h password= sec ret", "", "missing \"=\" after \"***\" in connection info string"},
      {"password from the environment, quoted", "password \"hunter22\" refused", "postgresql://u@h/db", "hunter22",
       "password \"***\" refused"},
      {"password from the environment, unquoted", "refused hunter22 here", "postgresql://u@h/db", "hunter22",
       "refused *** here"},
      {"short password only where quoted", "connection refused: \"on\"", "postgresql://u:on@h/db", "on",
       "connection refused: \"***\""},
      {"names that hold no password stay",
       "connection to server at \"127.0.0.1\", port 5432 failed: FATAL: password authentication failed for user "
       "\"alice\"",
       "postgresql://alice:secret@127.0.0.1:5432/db", "secret",
       "connection to server at \"127.0.0.1\", port 5432 failed: FATAL: password authentication failed for user "
       "\"alice\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hidePassword(row.message, row.address, row.password), row.hidden);
  }
}

TEST(ServerAddress, NamesAServerByItsParts) {
  struct Row {
    const char* name;
    const char* host;
    const char* port;
    const char* database;
    const char* user;
    const char* shown;
  };
  const Row rows[] = {
      {"plain", "127.0.0.1", "5432", "kw", "alice", "postgresql://alice@127.0.0.1:5432/kw"},
      {"reserved characters encoded", "h", "5432", "my db", "a@b:c", "postgresql://a%40b%3Ac@h:5432/my%20db"},
      // 词库
      {"UTF-8 database name", "h", "5432", "\xE8\xAF\x8D\xE5\xBA\x93", "u", "postgresql://u@h:5432/%E8%AF%8D%E5%BA%93"},
      {"IPv6 host", "::1", "5432", "db", "u", "postgresql://u@[::1]:5432/db"},
      {"socket folder", "/var/run/postgresql", "5432", "db", "u", "postgresql://u@%2Fvar%2Frun%2Fpostgresql:5432/db"},
      {"no user", "h", "5432", "db", "", "postgresql://h:5432/db"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(serverName(row.host, row.port, row.database, row.user), row.shown);
  }
}

}  // namespace
}  // namespace quorvane::library
