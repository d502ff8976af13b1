// Opening keyword libraries: new ones, our own again, and files that are not
// ours, which must stay byte for byte as they were with nothing made beside
// them.

#include "library/library_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "library/sqlite.h"
#include "tests/support/temp_files.h"

#include <sqlite3.h>

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

using ::quorvane::testing::readFile;
using ::quorvane::testing::writeFile;

class LibraryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_folder = fs::temp_directory_path() / ("quorvane-library-test-" + std::to_string(random()));
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  [[nodiscard]] fs::path file(std::string_view name) const { return m_folder / name; }
  [[nodiscard]] std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
  }

  fs::path m_folder;
};

TEST_F(LibraryFileTest, CreatesTheSchemaOnceAndOpensItAgain) {
  const fs::path library = file("kw.db");
  {
    Database database = openLibrary(library, OpenMode::CreateIfMissing, "write");
    EXPECT_EQ(database.queryInteger("PRAGMA application_id"), 0x51525631);
    EXPECT_EQ(database.queryInteger("PRAGMA user_version"), kLibraryFormat);
    EXPECT_EQ(database.queryInteger("SELECT count(*) FROM sqlite_schema WHERE name IN "
                                    "('keyword', 'answer', 'volume', 'answer_by_child')"),
              4);
    EXPECT_EQ(database.queryInteger("PRAGMA foreign_keys"), 1);
    Statement journal = database.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.columnText(0), "wal");
    database.execute("INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES ('a', 'A', 1, 1)");
  }
  for (const OpenMode mode : {OpenMode::CreateIfMissing, OpenMode::ExistingOnly, OpenMode::ReadOnly}) {
    Database again = openLibrary(library, mode, "export");
    EXPECT_EQ(again.queryInteger("SELECT count(*) FROM keyword"), 1);
  }
}

TEST_F(LibraryFileTest, AnEmptyFileBecomesALibraryOnlyWhenCreationIsAllowed) {
  const fs::path library = file("empty.db");
  writeFile(library, "");
  EXPECT_THROW((void)openLibrary(library, OpenMode::ExistingOnly, "import into"), LibraryError);
  EXPECT_THROW((void)openLibrary(library, OpenMode::ReadOnly, "export"), LibraryError);
  EXPECT_EQ(fs::file_size(library), 0u);
  Database database = openLibrary(library, OpenMode::CreateIfMissing, "write");
  EXPECT_EQ(database.queryInteger("PRAGMA user_version"), kLibraryFormat);
}

TEST_F(LibraryFileTest, AMissingFileIsMadeOnlyWhenCreationIsAllowed) {
  try {
    (void)openLibrary(file("none.db"), OpenMode::ExistingOnly, "export");
    FAIL() << "opened a missing file";
  } catch (const LibraryError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot export " + file("none.db").string() + ": no such file");
  }
  EXPECT_THROW((void)openLibrary(file("none.db"), OpenMode::ReadOnly, "export"), LibraryError);
  EXPECT_EQ(entries(), 0u);
}

struct ForeignFile {
  const char* name;
  std::string bytes;
  std::string reason;  // in the message
};

// The bytes of a SQLite file that plain SQLite makes with `sql`, as another
// program would.
std::string sqliteFileBytes(const fs::path& path, const std::string& sql) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(path.string().c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
  sqlite3_close(handle);
  std::string bytes = readFile(path);
  fs::remove(path);
  return bytes;
}

TEST_F(LibraryFileTest, RefusesFilesThatAreNotOursAndLeavesThemAsTheyWere) {
  const std::string otherProgram =
      sqliteFileBytes(file("other"), "PRAGMA application_id = 1297107783; CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  const std::string noApplicationId = sqliteFileBytes(file("plain"), "CREATE TABLE keyword (x)");
  const std::string newer = sqliteFileBytes(file("newer"), "PRAGMA application_id = 1364350513; "
                                                           "PRAGMA user_version = 98; CREATE TABLE keyword (x)");
  const std::string newerInWal =
      sqliteFileBytes(file("wal"), "PRAGMA application_id = 1364350513; PRAGMA user_version = 99; "
                                   "PRAGMA journal_mode = WAL; CREATE TABLE keyword (x)");
  ASSERT_EQ(newer.substr(0, 16), std::string("SQLite format 3\0", 16));
  const ForeignFile cases[] = {
      {"a text file", "keyword\r\n手机\r\n", "not a SQLite database"},
      {"the magic alone", "SQLite format 3", "not a SQLite database"},
      {"a SQLite file of another program", otherProgram, "another program"},
      {"a SQLite file with tables but no application id", noApplicationId, "another program"},
      {"a library of a newer format", newer, "newer format (98)"},
      {"a library of a newer format, checkpointed WAL file", newerInWal, "newer format (99)"},
  };
  for (const ForeignFile& row : cases) {
    SCOPED_TRACE(row.name);
    const fs::path path = file("foreign.db");
    writeFile(path, row.bytes);
    for (const OpenMode mode : {OpenMode::CreateIfMissing, OpenMode::ExistingOnly, OpenMode::ReadOnly}) {
      try {
        (void)openLibrary(path, mode, "write");
        ADD_FAILURE() << "opened it";
      } catch (const LibraryError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("cannot write " + path.string() + ": ")) << message;
        EXPECT_NE(message.find(row.reason), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      }
      EXPECT_EQ(readFile(path), row.bytes);
      EXPECT_EQ(entries(), 1u) << "a journal or log beside the refused file";
    }
    fs::remove(path);
  }
}

TEST_F(LibraryFileTest, ReadOnlyWritesNothing) {
  const fs::path library = file("kw.db");
  {
    Database database = openLibrary(library, OpenMode::CreateIfMissing, "write");
    database.execute("INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES ('a', 'A', 1, 1)");
  }
  const std::string before = readFile(library);
  {
    Database database = openLibrary(library, OpenMode::ReadOnly, "export");
    EXPECT_EQ(database.queryInteger("SELECT count(*) FROM keyword"), 1);
    EXPECT_THROW(database.execute("INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES ('b', 'B', 1, 1)"),
                 LibraryError);
  }
  EXPECT_EQ(readFile(library), before);
}

}  // namespace
}  // namespace quorvane::library
