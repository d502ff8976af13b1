#include "library/postgres.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "i18n/translate.h"
#include "library/libpq_library.h"
#include "library/server_address.h"

namespace quorvane::library::postgres {
namespace {

// The type OIDs of PostgreSQL's built-in types that cross here (fixed since
// the catalog began; pg_type.dat).
constexpr Oid kBooleanType = 16;
constexpr Oid kByteaType = 17;
constexpr Oid kBigintType = 20;
constexpr Oid kSmallintType = 21;
constexpr Oid kIntegerType = 23;

// libpq, once a connection has loaded it: every handle here came from it.
// Without one (a Connection or Result made empty and used as it is) libpq
// need not be there, which is a fault of the caller.
const LibpqLibrary& pq() {
  const LibpqLibrary* library = libpqLibrary();
  if (library == nullptr) throw std::logic_error("libpq is used before a connection loaded it");
  return *library;
}

constexpr int kTextFormat = 0;
constexpr int kBinaryFormat = 1;

// libpq's messages end in a newline and continue on lines of their own
// ("...failed: Connection refused\n\tIs the server running ..."): one line,
// as the program's other messages are.
std::string oneLine(const char* message) {
  std::string line;
  if (message == nullptr) return line;
  bool blank = false;
  for (const char* c = message; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\r' || *c == '\t' || *c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line += *c;
  }
  return line;
}

std::string textOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Where a connection went, from what libpq made of the address and its
// defaults (the port, the user from the system ...), so that the host, port,
// database and user are all named even when the address leaves some out.
std::string placeOf(const PGconn* connection, const std::string& address) {
  const std::string host = textOf(pq().host(connection));
  if (host.empty()) return withoutPassword(address);
  return serverName(host, textOf(pq().port(connection)), textOf(pq().db(connection)), textOf(pq().user(connection)));
}

// Whether the address or the environment sets how long connecting may take.
bool connectTimeoutGiven(const PQconninfoOption* options) {
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (std::strcmp(option->keyword, "connect_timeout") == 0) {
      return (option->val != nullptr && *option->val != '\0');
    }
  }
  return false;
}

bool environmentSets(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The SSL mode a connection asked for (from the address or PGSSLMODE) when
// this build's libpq cannot give it: libpq calls such an address invalid,
// though what lacks SSL is the build (the Windows one has none for now), not
// the address. Empty otherwise.
std::string sslModeWithoutSsl(PGconn* connection) {
  if (pq().sslAttribute(nullptr, "library") != nullptr) return {};
  std::string mode;
  PQconninfoOption* options = pq().conninfo(connection);
  for (const PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; ++option) {
    if (std::strcmp(option->keyword, "sslmode") == 0 && option->val != nullptr) mode = option->val;
  }
  pq().conninfoFree(options);
  return mode == "require" || mode == "verify-ca" || mode == "verify-full" ? mode : std::string();
}

// The server's notices ("relation already exists, skipping") would go to
// standard error; the library's callers decide what people see.
void ignoreNotice(void* /*context*/, const char* /*message*/) {}

std::int64_t bigEndian(const char* bytes, int length) {
  std::uint64_t value = 0;
  for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  // Sign-extend from the column's width.
  const int unused = 64 - 8 * length;
  return static_cast<std::int64_t>(value << unused) >> unused;
}

}  // namespace

ServerError::ServerError(std::string_view operation, std::string_view place, std::string_view reason,
                         std::string sqlState, bool connectionLost)
    : LibraryError(operation, place, reason), m_sqlState(std::move(sqlState)), m_connectionLost(connectionLost) {}

Parameters& Parameters::text(std::string_view value) {
  m_values.emplace_back(value);
  m_types.push_back(0);
  m_formats.push_back(kTextFormat);
  m_isNull.push_back(false);
  return *this;
}

Parameters& Parameters::bytes(std::string_view value) {
  m_values.emplace_back(value);
  m_types.push_back(kByteaType);
  m_formats.push_back(kBinaryFormat);
  m_isNull.push_back(false);
  return *this;
}

Parameters& Parameters::integer(std::int64_t value) {
  m_values.push_back(std::to_string(value));
  m_types.push_back(kBigintType);
  m_formats.push_back(kTextFormat);
  m_isNull.push_back(false);
  return *this;
}

Parameters& Parameters::null() {
  m_values.emplace_back();
  m_types.push_back(0);
  m_formats.push_back(kTextFormat);
  m_isNull.push_back(true);
  return *this;
}

Result::~Result() {
  if (m_handle != nullptr) pq().clear(m_handle);
}

Result::Result(Result&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    if (m_handle != nullptr) pq().clear(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
  }
  return *this;
}

int Result::rows() const { return pq().ntuples(m_handle); }

int Result::columns() const { return pq().nfields(m_handle); }

std::int64_t Result::changes() const {
  const char* count = pq().cmdTuples(m_handle);
  return count != nullptr && *count != '\0' ? std::strtoll(count, nullptr, 10) : 0;
}

std::string_view Result::value(int row, int column) const {
  return {pq().getvalue(m_handle, row, column), static_cast<std::size_t>(pq().getlength(m_handle, row, column))};
}

bool Result::isNull(int row, int column) const { return pq().getisnull(m_handle, row, column) != 0; }

std::int64_t Result::integer(int row, int column) const {
  const Oid type = pq().ftype(m_handle, column);
  const int length = pq().getlength(m_handle, row, column);
  const bool integral = type == kSmallintType || type == kIntegerType || type == kBigintType;
  if (!integral || pq().fformat(m_handle, column) != kBinaryFormat || (length != 2 && length != 4 && length != 8)) {
    throw std::logic_error("column " + std::to_string(column) + " is not an integer in binary form");
  }
  return bigEndian(pq().getvalue(m_handle, row, column), length);
}

bool Result::boolean(int row, int column) const {
  if (pq().ftype(m_handle, column) != kBooleanType || pq().fformat(m_handle, column) != kBinaryFormat ||
      pq().getlength(m_handle, row, column) != 1) {
    throw std::logic_error("column " + std::to_string(column) + " is not a boolean in binary form");
  }
  return pq().getvalue(m_handle, row, column)[0] != 0;
}

Connection::Connection(std::string_view address, std::string operation) : m_operation(std::move(operation)) {
  const std::string text(address);
  // libpq would read part of such a password as the host or port and name
  // it in its message; the address is refused before that.
  if (hasUnencodedDelimiterInUserInfo(text)) {
    throw ServerError(m_operation, withoutPassword(text),
                      i18n::_("a '@' or '/' in the user name or password must be written as %40 or %2F"), {}, false);
  }
  // libpq is loaded by the first connection; where it is missing, opening a
  // library on a server fails as any other connection does.
  if (libpqLibrary() == nullptr) throw ServerError(m_operation, withoutPassword(text), libpqFailure(), {}, false);
  // Parsed first, to learn whether the address sets its own time-out. libpq's
  // complaints about a malformed address quote the piece it could not read,
  // which may be the password.
  char* parseError = nullptr;
  PQconninfoOption* options = pq().conninfoParse(text.c_str(), &parseError);
  if (options == nullptr) {
    const std::string reason = parseError != nullptr ? oneLine(parseError) : i18n::_("out of memory");
    pq().freemem(parseError);
    throw ServerError(m_operation, withoutPassword(text), hidePassword(reason, text), {}, false);
  }
  const bool timeoutGiven = connectTimeoutGiven(options) || environmentSets("PGCONNECT_TIMEOUT");
  pq().conninfoFree(options);

  // Later keywords override earlier ones, and the address expands in place
  // of dbname: its own settings override the fallbacks before it, and the
  // client encoding after it is not the address's to change (parameters
  // and results are UTF-8 here whatever the database's encoding).
  const std::string timeout = std::to_string(kConnectTimeoutSeconds);
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  if (!timeoutGiven) {
    keywords.push_back("connect_timeout");
    values.push_back(timeout.c_str());
  }
  keywords.insert(keywords.end(), {"fallback_application_name", "dbname", "client_encoding", nullptr});
  values.insert(values.end(), {"quorvane", text.c_str(), "UTF8", nullptr});
  m_handle = pq().connectdbParams(keywords.data(), values.data(), 1);
  if (m_handle == nullptr) throw ServerError(m_operation, withoutPassword(text), i18n::_("out of memory"), {}, false);
  m_place = placeOf(m_handle, text);
  if (pq().status(m_handle) != CONNECTION_OK) {
    // The password libpq used may have come from PGPASSWORD or the password
    // file rather than the address.
    std::string reason = hidePassword(oneLine(pq().errorMessage(m_handle)), text, textOf(pq().pass(m_handle)));
    if (const std::string mode = sslModeWithoutSsl(m_handle); !mode.empty()) {
      reason = i18n::_f("SSL is not available in this build of Quorvane, and sslmode={0} requires it", mode);
    }
    pq().finish(std::exchange(m_handle, nullptr));
    throw ServerError(m_operation, m_place, reason, {}, false);
  }
  pq().setNoticeProcessor(m_handle, ignoreNotice, nullptr);
}

Connection::~Connection() {
  if (m_handle != nullptr) pq().finish(m_handle);
}

Connection::Connection(Connection&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_place(std::move(other.m_place)),
      m_operation(std::move(other.m_operation)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (m_handle != nullptr) pq().finish(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
    m_place = std::move(other.m_place);
    m_operation = std::move(other.m_operation);
  }
  return *this;
}

void Connection::execute(const char* sql) { (void)checked(pq().exec(m_handle, sql)); }

Result Connection::query(std::string_view sql, const Parameters& parameters) {
  const std::string statement(sql);
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (std::size_t i = 0; i < parameters.m_values.size(); ++i) {
    // A null pointer is SQL NULL; an empty value still points somewhere.
    values.push_back(parameters.m_isNull[i] ? nullptr : parameters.m_values[i].c_str());
    lengths.push_back(static_cast<int>(parameters.m_values[i].size()));
  }
  return checked(pq().execParams(m_handle, statement.c_str(), parameters.count(), parameters.m_types.data(),
                              values.data(), lengths.data(), parameters.m_formats.data(), kBinaryFormat));
}

Result Connection::checked(pg_result* handle) const {
  Result result(handle);
  const ExecStatusType status = pq().resultStatus(handle);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  fail(handle);
}

void Connection::fail(const pg_result* result) const {
  const char* primary = result != nullptr ? pq().resultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string reason;
  if (primary != nullptr) {
    reason = primary;
    if (const char* detail = pq().resultErrorField(result, PG_DIAG_MESSAGE_DETAIL); detail != nullptr) {
      reason += " (";
      reason += detail;
      reason += ')';
    }
  } else {
    // libpq's own failure (the connection went, or no answer came).
    reason = oneLine(result != nullptr ? pq().resultErrorMessage(result) : nullptr);
    if (reason.empty()) reason = oneLine(pq().errorMessage(m_handle));
  }
  const char* sqlState = result != nullptr ? pq().resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  throw ServerError(m_operation, m_place, reason, textOf(sqlState), pq().status(m_handle) == CONNECTION_BAD);
}

void Connection::fail(std::string_view reason) const {
  throw ServerError(m_operation, m_place, reason, {}, pq().status(m_handle) == CONNECTION_BAD);
}

ReadTransaction::ReadTransaction(Connection& connection) : m_connection(connection) {
  m_connection.execute("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
}

void ReadTransaction::end() noexcept {
  if (!m_open) return;
  m_open = false;
  PGresult* result = pq().exec(m_connection.handle(), "COMMIT");
  const bool ended = pq().resultStatus(result) == PGRES_COMMAND_OK;
  pq().clear(result);
  if (!ended) pq().clear(pq().exec(m_connection.handle(), "ROLLBACK"));
}

Transaction::Transaction(Connection& connection) : m_connection(connection) { m_connection.execute("BEGIN"); }

Transaction::~Transaction() {
  if (m_open) pq().clear(pq().exec(m_connection.handle(), "ROLLBACK"));
}

void Transaction::commit() {
  m_open = false;
  const Result result(pq().exec(m_connection.handle(), "COMMIT"));
  if (pq().resultStatus(result.handle()) != PGRES_COMMAND_OK) m_connection.fail(result.handle());
  // COMMIT of a transaction in which a statement failed succeeds, as a
  // ROLLBACK: nothing was written, which the caller must hear.
  if (std::strcmp(pq().cmdStatus(result.handle()), "ROLLBACK") == 0) {
    m_connection.fail(i18n::_("the transaction was rolled back: a statement in it had failed"));
  }
}

}  // namespace quorvane::library::postgres
