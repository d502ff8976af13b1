#pragma once

// Owners for the libpq handles a library on a PostgreSQL server uses: a
// connection, a result, a transaction. Each is released by its destructor.
// Every value reaches the server as a bound parameter, never as SQL text;
// keywords, which are bytes that need not be UTF-8, travel as bytea in
// binary form both ways, so that any byte (NUL included) comes back as it
// went. Results come in binary form too.
//
// Failures throw ServerError, a LibraryError whose place is the server as
// postgresql://user@host:port/database: the host, port, database and user
// named, the password never (see library/server_address.h for how libpq's
// own messages are kept from showing it).
//
//   postgres::Connection server(address, "open");
//   postgres::Transaction transaction(server);
//   server.query("INSERT INTO words (word) VALUES ($1)", postgres::Parameters().bytes(keyword));
//   transaction.commit();

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/library_error.h"

struct pg_conn;
struct pg_result;

namespace quorvane::library::postgres {

// How long a connection may take, in seconds, where the address and the
// environment (PGCONNECT_TIMEOUT) set nothing: a server that is not there is
// reported within seconds, not after the system's minutes-long TCP wait.
inline constexpr int kConnectTimeoutSeconds = 10;

class ServerError : public LibraryError {
 public:
  ServerError(std::string_view operation, std::string_view place, std::string_view reason, std::string sqlState,
              bool connectionLost);

  // The server's SQLSTATE ("42501": not allowed; "23505": a duplicate key
  // ...); empty when libpq itself failed, connecting or on the way.
  [[nodiscard]] const std::string& sqlState() const { return m_sqlState; }
  // The connection is gone: the server went away or the network dropped.
  [[nodiscard]] bool connectionLost() const { return m_connectionLost; }

 private:
  std::string m_sqlState;
  bool m_connectionLost = false;
};

// The values of a statement's $1, $2 ... in order.
class Parameters {
 public:
  // UTF-8 text; the server refuses bytes that are not. Its type comes from
  // where it stands in the statement.
  Parameters& text(std::string_view value);
  // Any bytes, as a bytea.
  Parameters& bytes(std::string_view value);
  // A bigint.
  Parameters& integer(std::int64_t value);
  // NULL, of the type where it stands.
  Parameters& null();

  [[nodiscard]] int count() const { return static_cast<int>(m_values.size()); }

 private:
  friend class Connection;
  std::vector<std::string> m_values;
  std::vector<unsigned int> m_types;  // type OIDs, 0: from where it stands
  std::vector<int> m_formats;         // 0 text, 1 binary
  std::vector<bool> m_isNull;
};

// The rows a statement gave, in binary form.
class Result {
 public:
  Result() = default;
  explicit Result(pg_result* handle) : m_handle(handle) {}
  ~Result();
  Result(Result&& other) noexcept;
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  [[nodiscard]] pg_result* handle() const { return m_handle; }
  [[nodiscard]] int rows() const;
  [[nodiscard]] int columns() const;
  // Rows that an INSERT, UPDATE or DELETE touched.
  [[nodiscard]] std::int64_t changes() const;

  // Rows and columns count from 0. The value's bytes as the server sent
  // them: a bytea's or a text's exactly; empty for NULL. Lives as long as
  // the result.
  [[nodiscard]] std::string_view value(int row, int column) const;
  [[nodiscard]] bool isNull(int row, int column) const;
  // A smallint, integer or bigint column; std::logic_error for another type,
  // which is a fault of the statement, not of the data.
  [[nodiscard]] std::int64_t integer(int row, int column) const;
  [[nodiscard]] bool boolean(int row, int column) const;

 private:
  pg_result* m_handle = nullptr;
};

class Connection {
 public:
  Connection() = default;
  // Connects to `address`, a URI or a key=value string as libpq takes them
  // (the password from there, PGPASSWORD or the password file). `operation`
  // is what errors say the program was doing ("open", "export" ...). The
  // client encoding is always UTF-8.
  Connection(std::string_view address, std::string operation);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[nodiscard]] pg_conn* handle() const { return m_handle; }
  // postgresql://user@host:port/database: where errors say the library is.
  [[nodiscard]] const std::string& place() const { return m_place; }
  [[nodiscard]] const std::string& operation() const { return m_operation; }
  void setOperation(std::string operation) { m_operation = std::move(operation); }

  // Runs statements without parameters or rows (schema, BEGIN/COMMIT); one
  // text may hold several.
  void execute(const char* sql);
  // Runs one statement with its parameters bound; its rows in binary form.
  [[nodiscard]] Result query(std::string_view sql, const Parameters& parameters = {});

  [[noreturn]] void fail(std::string_view reason) const;
  // For a failed statement: the server's message and SQLSTATE, or libpq's
  // when no answer came.
  [[noreturn]] void fail(const pg_result* result) const;

 private:
  // The result, or ServerError when the statement failed.
  [[nodiscard]] Result checked(pg_result* result) const;

  pg_conn* m_handle = nullptr;
  std::string m_place;
  std::string m_operation;
};

// A read transaction: REPEATABLE READ, READ ONLY, so that every statement in
// it sees one state of the library while miners write to it. Ended on
// destruction or by end(); ending a read has nothing to lose, so a failure
// to end it is let go after a ROLLBACK, and neither throws.
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& connection);
  ~ReadTransaction() { end(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  void end() noexcept;

 private:
  Connection& m_connection;
  bool m_open = true;
};

// A write transaction (READ COMMITTED, the server's default): rows are
// locked as they are written, not the library as a whole, so writers wait
// only for each other's rows. Rolled back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Connection& m_connection;
  bool m_open = true;
};

}  // namespace quorvane::library::postgres
