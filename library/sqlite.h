#pragma once

// Owners for the few SQLite C handles the library uses: a connection, a
// prepared statement, a write transaction. Each is prepared or opened once
// and released by its destructor; every value reaches SQLite as a bound
// parameter, text by pointer and length so that any byte (NUL, CR, invalid
// UTF-8) survives. Failures throw LibraryError naming what was being done,
// the file and SQLite's own message.

#include <cstdint>
#include <string>
#include <string_view>

#include "library/library_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane::library {

class Statement;

class Database {
 public:
  Database() = default;
  // Takes the handle; `file` is the name errors show, `operation` what the
  // program does with it ("export", "write" ...).
  Database(sqlite3* handle, std::string file, std::string operation);
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  [[nodiscard]] sqlite3* handle() const { return m_handle; }
  [[nodiscard]] const std::string& file() const { return m_file; }
  [[nodiscard]] const std::string& operation() const { return m_operation; }
  // Later errors name this operation.
  void setOperation(std::string operation) { m_operation = std::move(operation); }

  // Runs statements without parameters (schema, pragmas, BEGIN/COMMIT).
  void execute(const char* sql);
  [[nodiscard]] Statement prepare(std::string_view sql);
  // The single integer a statement such as "PRAGMA user_version" gives.
  [[nodiscard]] std::int64_t queryInteger(std::string_view sql);

  [[nodiscard]] std::int64_t lastInsertId() const;
  [[nodiscard]] std::int64_t changes() const;

  // Throws LibraryError with SQLite's message for the last failed call.
  [[noreturn]] void fail() const;
  [[noreturn]] void fail(std::string_view reason) const;

 private:
  sqlite3* m_handle = nullptr;
  std::string m_file;
  std::string m_operation;
};

class Statement {
 public:
  Statement() = default;
  Statement(Database& database, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQL's ?1, ?2 ... The text is copied.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t number);
  Statement& bindNull(int index);

  // True: a row is there to read. False: the statement is done. Throws on
  // failure (a busy library only after the connection's busy time-out).
  [[nodiscard]] bool step();
  // Steps a statement that gives no rows.
  void run();
  // Ready for new parameters; the old ones stay bound until replaced.
  void reset();

  // Columns count from 0. A text view lives until the next step or reset.
  [[nodiscard]] std::string_view columnText(int index) const;
  [[nodiscard]] std::int64_t columnInteger(int index) const;
  [[nodiscard]] bool columnIsNull(int index) const;

 private:
  Database* m_database = nullptr;
  sqlite3_stmt* m_handle = nullptr;
};

// A read transaction (a deferred BEGIN): every statement in it sees one state
// of the file while a miner writes to it. Ended on destruction or by end();
// ending a read has nothing to lose, so a failure to end it is let go after
// a ROLLBACK, and neither throws.
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& database);
  ~ReadTransaction() { end(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  void end() noexcept;

 private:
  Database& m_database;
  bool m_open = true;
};

// BEGIN IMMEDIATE: the write lock is taken at the start (waiting out another
// writer up to the busy time-out), so a transaction never fails half-way for
// a lock. Rolled back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Database& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Database& m_database;
  bool m_open = true;
};

}  // namespace quorvane::library
