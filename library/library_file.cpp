#include "library/library_file.h"

#include <sqlite3.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "i18n/translate.h"
#include "library/fetch_log.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

// The file format, version 1. Times are Unix seconds; a keyword's `key` is
// normaliseKeyword(shown), its `shown` the bytes first seen. A refetch
// replaces the keyword's answer rows; keyword and volume rows are never
// deleted, and a volume row is never overwritten.
constexpr const char* kSchemaVersion1 = R"sql(
CREATE TABLE keyword (
  id         INTEGER PRIMARY KEY,
  key        TEXT NOT NULL UNIQUE,
  shown      TEXT NOT NULL,
  first_seen INTEGER NOT NULL,
  last_seen  INTEGER NOT NULL,
  fetched_at INTEGER
);
CREATE TABLE answer (
  parent   INTEGER NOT NULL REFERENCES keyword(id),
  position INTEGER NOT NULL,
  child    INTEGER NOT NULL REFERENCES keyword(id),
  PRIMARY KEY (parent, position)
) WITHOUT ROWID;
CREATE INDEX answer_by_child ON answer(child);
CREATE TABLE volume (
  keyword INTEGER NOT NULL REFERENCES keyword(id),
  day     TEXT NOT NULL,
  today   INTEGER NOT NULL,
  total   INTEGER NOT NULL,
  PRIMARY KEY (keyword, day)
) WITHOUT ROWID;
PRAGMA application_id = 1364350513;
)sql";

// Format 2 adds what the user keeps in the library besides keywords: the
// negative words, each as typed and by its key (normaliseKeyword), ordered by
// id as they were added (ids never come back, so a reader can tell from the
// id sequence and the count that the words changed); and named settings,
// such as the library window's. Format 1 files gain both tables, empty, and
// keep everything else as it is.
constexpr const char* kSchemaVersion2 = R"sql(
CREATE TABLE negative_word (
  id   INTEGER PRIMARY KEY AUTOINCREMENT,
  word TEXT NOT NULL,
  key  TEXT NOT NULL UNIQUE
);
CREATE TABLE setting (
  name  TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;
)sql";

// Format 3 adds the claims of runs that mine into the library at once: a
// run about to ask the service for a keyword's words (request "") or its
// volumes of a day (request: the day) claims it until `until` (Unix seconds)
// unless another run's claim holds it (keyword_store.h). Only what a run
// claims now is in it; recording the answer removes the claim.
constexpr const char* kSchemaVersion3 = R"sql(
CREATE TABLE claim (
  key     TEXT NOT NULL,
  request TEXT NOT NULL,
  miner   TEXT NOT NULL,
  until   INTEGER NOT NULL,
  PRIMARY KEY (key, request)
) WITHOUT ROWID;
)sql";

// The oldest format a read-only connection reads without migrating it.
constexpr std::int64_t kOldestReadableFormat = 1;

// kMigrations[n] takes a library of format n to format n + 1; format 0 is
// the empty file. A later format adds its step here and raises
// kLibraryFormat; each step runs in the transaction that sets user_version.
constexpr std::array<const char*, kLibraryFormat> kMigrations = {kSchemaVersion1, kSchemaVersion2,
                                                                       kSchemaVersion3};
static_assert(kApplicationId == 1364350513);

std::string displayName(const fs::path& file) {
  const std::u8string name = file.u8string();
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

enum class FileKind { Missing, Empty, NotSqlite, Sqlite, Unreadable };

struct Header {
  FileKind kind = FileKind::Missing;
  std::int32_t applicationId = 0;
  std::int32_t format = 0;
  std::string error;  // for Unreadable
};

std::int32_t bigEndian32(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(value);
}

// Reads the file's first 100 bytes, SQLite's header, with plain file calls:
// whatever it finds, nothing has been written yet.
Header readHeader(const fs::path& file) {
  Header header;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (!fs::exists(status)) return header;
  if (fs::is_directory(status)) {
    header.kind = FileKind::Unreadable;
    header.error = i18n::_("it is a folder");
    return header;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    header.kind = FileKind::Unreadable;
    header.error = i18n::_("it cannot be read");
    return header;
  }
  std::array<char, 100> bytes{};
  in.read(bytes.data(), bytes.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  constexpr std::string_view kMagic("SQLite format 3\0", 16);
  if (got == 0) {
    header.kind = FileKind::Empty;
  } else if (got < bytes.size() || std::string_view(bytes.data(), kMagic.size()) != kMagic) {
    header.kind = FileKind::NotSqlite;
  } else {
    header.kind = FileKind::Sqlite;
    header.format = bigEndian32(bytes.data() + 60);
    header.applicationId = bigEndian32(bytes.data() + 68);
  }
  return header;
}

std::string newerFormat(std::int64_t format) {
  return i18n::_f("a keyword library of a newer format ({0}) than this program reads ({1}); use a newer Quorvane",
                  format, kLibraryFormat);
}

std::string foreign() { return i18n::_("a SQLite database of another program, not a keyword library"); }

std::string emptyFile() { return i18n::_("the file is empty, not a keyword library"); }

// Refuses what the header alone shows is not ours.
void checkHeader(const Header& header, OpenMode mode, std::string_view operation, const std::string& name) {
  switch (header.kind) {
    case FileKind::Missing:
      if (mode != OpenMode::CreateIfMissing) throw LibraryError(operation, name, i18n::_("no such file"));
      return;
    case FileKind::Empty:
      if (mode != OpenMode::CreateIfMissing) throw LibraryError(operation, name, emptyFile());
      return;
    case FileKind::Unreadable:
      throw LibraryError(operation, name, header.error);
    case FileKind::NotSqlite:
      throw LibraryError(operation, name, i18n::_("not a SQLite database, so not a keyword library"));
    case FileKind::Sqlite:
      if (header.applicationId != kApplicationId) throw LibraryError(operation, name, foreign());
      if (header.format > kLibraryFormat) throw LibraryError(operation, name, newerFormat(header.format));
      return;
  }
}

// A connection that must leave the file as it found it: closing it would
// otherwise copy a write-ahead log of another program into the file.
[[noreturn]] void refuse(Database& database, std::string_view reason) {
  sqlite3_db_config(database.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  database.fail(reason);
}

// Checks what SQLite itself reads (the header on disk may be older than the
// write-ahead log) and brings an older or a new empty file to our format.
void checkAndMigrate(Database& database, bool mayCreate, bool writable) {
  const std::int64_t applicationId = database.queryInteger("PRAGMA application_id");
  const std::int64_t format = database.queryInteger("PRAGMA user_version");
  const bool blank = applicationId == 0 && format == 0 && database.queryInteger("SELECT count(*) FROM sqlite_schema") == 0;
  if (blank && !mayCreate) refuse(database, emptyFile());
  if (!blank && applicationId != kApplicationId) refuse(database, foreign());
  if (format > kLibraryFormat) refuse(database, newerFormat(format));
  if (format == kLibraryFormat) return;
  // A connection that may not write reads format 1 as it is: later formats
  // only add tables, whose absence reads as empty (negative_words.h).
  if (!writable && format >= kOldestReadableFormat) return;
  if (!writable) {
    refuse(database, i18n::_f("a keyword library of an older format ({0}); open it once with quorvane-batch or "
                              "quorvane-library import to update it",
                              format));
  }
  for (std::int64_t step = format; step < kLibraryFormat; ++step) {
    database.execute(kMigrations[static_cast<std::size_t>(step)]);
    database.execute(("PRAGMA user_version = " + std::to_string(step + 1)).c_str());
  }
}

Database openConnection(const std::string& name, int flags, std::string_view operation) {
  sqlite3* handle = nullptr;
  const int opened = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
  Database database(handle, name, std::string(operation));
  if (opened != SQLITE_OK) database.fail();
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  // A misspelt column name in double quotes must fail, not turn into a
  // string: the Windows build is compiled that way, and both builds agree.
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  return database;
}

}  // namespace

Database openLibrary(const fs::path& file, OpenMode mode, std::string_view operation) {
  const std::string name = displayName(file);
  const Header header = readHeader(file);
  checkHeader(header, mode, operation, name);

  const bool writable = mode != OpenMode::ReadOnly;
  const bool older = header.kind == FileKind::Sqlite && header.format < kLibraryFormat;
  if (!writable && (anyFetchLog(file) || older)) {
    // What a killed run fetched is filed first where the file can be
    // written, so that the reader sees it, and an older format is brought
    // up to date; where it cannot, the reader sees the library without the
    // run's answers, in its older format.
    try {
      (void)openLibrary(file, OpenMode::ExistingOnly, operation);
    } catch (const LibraryError&) {
    }
  }
  int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  if (mode == OpenMode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
  Database database = openConnection(name, flags, operation);

  const bool mayCreate = header.kind == FileKind::Missing || header.kind == FileKind::Empty;
  if (writable) {
    // A new file gets its schema before it turns to WAL, in the main file
    // itself: the header then says whose file it is from the first commit.
    // Two programs creating the same file meet at this lock; the second finds
    // the schema made.
    Transaction transaction(database);
    checkAndMigrate(database, mayCreate, true);
    transaction.commit();
    database.execute("PRAGMA journal_mode = WAL");
    // In WAL mode a commit is safe against a killed program without a sync
    // per commit; a power cut may lose the last commits, never the file.
    database.execute("PRAGMA synchronous = NORMAL");
    database.execute("PRAGMA foreign_keys = ON");
    fileLeftLogs(database, file);
  } else {
    checkAndMigrate(database, false, false);
    database.execute("PRAGMA foreign_keys = ON");
  }
  return database;
}

Database openAnotherConnection(const Database& database) {
  Database another = openConnection(database.file(), SQLITE_OPEN_READWRITE, database.operation());
  another.execute("PRAGMA synchronous = NORMAL");
  another.execute("PRAGMA foreign_keys = ON");
  return another;
}

}  // namespace quorvane::library
