// The SQLite owners: any bytes through a bound text, transactions that roll
// back unless committed, errors that name the file and the operation.

#include "library/sqlite.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace quorvane::library {
namespace {

using namespace std::string_view_literals;

Database memoryDatabase() {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
  Database database(handle, "kw.db", "write");
  database.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT)");
  return database;
}

TEST(Statement, BoundTextKeepsEveryByte) {
  Database database = memoryDatabase();
  const std::string_view texts[] = {
      ""sv,                                 // empty, which is not NULL
      "a\0b"sv,                             // an embedded NUL
      "line\r\nend\rcr\nlf"sv,              // raw line ends
      "\"quoted\", 'single'; DROP TABLE t"sv,  // what string-built SQL would choke on
      "\xFF\xFE\xC3"sv,                     // invalid UTF-8
      "\xF0\x9F\x98\x80\xE2\x82\xAC"sv,     // characters GBK lacks
  };
  Statement insert = database.prepare("INSERT INTO t (text) VALUES (?1)");
  for (const std::string_view text : texts) {
    insert.bind(1, text).run();
    Statement read = database.prepare("SELECT text, text IS NULL FROM t WHERE id = ?1");
    read.bind(1, database.lastInsertId());
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), text);
    EXPECT_EQ(read.columnInteger(1), 0);
  }
}

TEST(Transaction, RollsBackUnlessCommitted) {
  Database database = memoryDatabase();
  {
    Transaction transaction(database);
    database.execute("INSERT INTO t (text) VALUES ('dropped')");
  }
  {
    Transaction transaction(database);
    database.execute("INSERT INTO t (text) VALUES ('kept')");
    transaction.commit();
  }
  Statement read = database.prepare("SELECT group_concat(text) FROM t");
  ASSERT_TRUE(read.step());
  EXPECT_EQ(read.columnText(0), "kept");
}

TEST(LibraryError, NamesTheOperationTheFileAndSqlitesReason) {
  Database database = memoryDatabase();
  database.setOperation("export");
  try {
    database.execute("SELECT * FROM missing");
    FAIL() << "no error";
  } catch (const LibraryError& error) {
    EXPECT_STREQ(error.what(), "cannot export kw.db: no such table: missing");
  }
  Statement insert = database.prepare("INSERT INTO t (id, text) VALUES (?1, 'x')");
  insert.bind(1, std::int64_t{1}).run();
  try {
    insert.bind(1, std::int64_t{1}).run();
    FAIL() << "no error";
  } catch (const LibraryError& error) {
    EXPECT_STREQ(error.what(), "cannot export kw.db: UNIQUE constraint failed: t.id");
  }
}

}  // namespace
}  // namespace quorvane::library
