/*
 * Wraps the SQLite C API. Database owns a connection and turns failures into LibraryError, naming
 * the operation and the file. Statement owns a prepared statement and points back at its Database
 * to report errors. The two transaction types issue BEGIN, COMMIT and ROLLBACK. A move hands the
 * handle over and nulls the source, so a handle is closed or finalised once.
 */
#include "library/sqlite.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "i18n/translate.h"

namespace quorvane::library {
namespace {

// SQLite's message for the last failure, with the system's reason when a
// system call failed: "disk I/O error" alone does not say that a file-size
// limit or a read-only folder was the cause.
std::string describeError(sqlite3* handle) {
  if (handle == nullptr) return i18n::_("out of memory");
  std::string reason = sqlite3_errmsg(handle);
  // Masks an extended code down to its primary one: SQLITE_IOERR_WRITE, 778, gives 778 & 0xFF =
  // 10, SQLITE_IOERR.
  const int primary = sqlite3_errcode(handle) & 0xFF;
  const int systemError = sqlite3_system_errno(handle);
  if ((primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) && systemError != 0) {
    reason += " (";
    reason += std::strerror(systemError);
    reason += ')';
  }
  return reason;
}

}  // namespace

Database::Database(sqlite3* handle, std::string file, std::string operation)
    : m_handle(handle), m_file(std::move(file)), m_operation(std::move(operation)) {}

Database::~Database() {
  // sqlite3_close_v2 waits for statements still alive to be finalised.
  if (m_handle != nullptr) sqlite3_close_v2(m_handle);
}

Database::Database(Database&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_file(std::move(other.m_file)),
      m_operation(std::move(other.m_operation)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    // The handle held until now is closed first; otherwise it would be lost when the other's
    // handle is taken.
    if (m_handle != nullptr) sqlite3_close_v2(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
    m_file = std::move(other.m_file);
    m_operation = std::move(other.m_operation);
  }
  return *this;
}

void Database::execute(const char* sql) {
  if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

Statement Database::prepare(std::string_view sql) { return Statement(*this, sql); }

std::int64_t Database::queryInteger(std::string_view sql) {
  Statement statement(*this, sql);
  // Only the first column of the first row is read; the statement is finalised when it leaves
  // scope.
  if (!statement.step()) fail("no answer to " + std::string(sql));
  return statement.columnInteger(0);
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_handle); }

std::int64_t Database::changes() const { return sqlite3_changes64(m_handle); }

void Database::fail() const { fail(describeError(m_handle)); }

void Database::fail(std::string_view reason) const { throw LibraryError(m_operation, m_file, reason); }

Statement::Statement(Database& database, std::string_view sql) : m_database(&database) {
  // Persistent: statements here live as long as the run and are reset and
  // rebound for each row.
  if (sqlite3_prepare_v3(database.handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &m_handle, nullptr) != SQLITE_OK) {
    // fail throws from the constructor, so the destructor never runs and the handle must be
    // finalised here; finalising a null handle does nothing.
    sqlite3_finalize(m_handle);
    m_handle = nullptr;
    database.fail();
  }
}

Statement::~Statement() { sqlite3_finalize(m_handle); }

Statement::Statement(Statement&& other) noexcept
    : m_database(std::exchange(other.m_database, nullptr)), m_handle(std::exchange(other.m_handle, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(m_handle);
    m_database = std::exchange(other.m_database, nullptr);
    m_handle = std::exchange(other.m_handle, nullptr);
  }
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty text is still a text.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the bind.
  if (sqlite3_bind_text64(m_handle, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    m_database->fail();
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(m_handle, index, number) != SQLITE_OK) m_database->fail();
  return *this;
}

Statement& Statement::bindNull(int index) {
  if (sqlite3_bind_null(m_handle, index) != SQLITE_OK) m_database->fail();
  return *this;
}

bool Statement::step() {
  const int result = sqlite3_step(m_handle);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // The statement's own error, before a reset could replace it.
  const std::string reason = describeError(m_database->handle());
  sqlite3_reset(m_handle);
  // fail always throws, so step never reaches its end without returning.
  m_database->fail(reason);
}

// Rows are stepped through and dropped; the reset lets the statement be bound and run again.
void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() { sqlite3_reset(m_handle); }

std::string_view Statement::columnText(int index) const {
  // The view borrows SQLite's buffer, which holds until the next step, reset or finalise. The
  // length comes from sqlite3_column_bytes, read after the text, so NUL bytes inside the text are
  // kept.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_handle, index));
  // A NULL column reads as an empty text; columnIsNull tells the two apart.
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_handle, index))};
}

std::int64_t Statement::columnInteger(int index) const { return sqlite3_column_int64(m_handle, index); }

bool Statement::columnIsNull(int index) const { return sqlite3_column_type(m_handle, index) == SQLITE_NULL; }

ReadTransaction::ReadTransaction(Database& database) : m_database(database) { m_database.execute("BEGIN"); }

// Errors are not thrown from here: a COMMIT that fails is followed by a ROLLBACK whose result is
// ignored.
void ReadTransaction::end() noexcept {
  if (!m_open) return;
  m_open = false;
  if (sqlite3_exec(m_database.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// IMMEDIATE takes the write lock at the start, so a busy database fails at BEGIN rather than
// partway through the writes.
Transaction::Transaction(Database& database) : m_database(database) { m_database.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (m_open) sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// If COMMIT throws, m_open stays true and the destructor rolls back.
void Transaction::commit() {
  m_database.execute("COMMIT");
  m_open = false;
}

}  // namespace quorvane::library
