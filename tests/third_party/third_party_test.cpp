// SQLite and libxlsxwriter as this build links them. The Windows build
// compiles both from source, so these check what a build setting could break
// there: WAL (a second connection reading through the shared memory), file
// names in UTF-8, and a workbook written out as a whole zip file.
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

struct CloseDatabase {
  void operator()(sqlite3* database) const { sqlite3_close(database); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

[[nodiscard]] DatabaseHandle openDatabase(const fs::path& file) {
  sqlite3* database = nullptr;
  const int result =
      sqlite3_open_v2(utf8(file).c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DatabaseHandle handle(database);
  if (result != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << utf8(file) << ": " << sqlite3_errstr(result);
    handle.reset();
  }
  return handle;
}

[[nodiscard]] StatementHandle prepare(sqlite3* database, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(database);
  }
  return StatementHandle(statement);
}

// The first column of the statement's first row, as bytes; empty when it
// gives no row.
[[nodiscard]] std::string firstText(sqlite3* database, std::string_view sql) {
  const StatementHandle statement = prepare(database, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return {};
  const auto* text = static_cast<const char*>(sqlite3_column_blob(statement.get(), 0));
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0))};
}

[[nodiscard]] std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ThirdParty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_directory = fs::temp_directory_path() / ("quorvane-third-party-" + std::to_string(random()));
    fs::create_directories(m_directory);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_directory, ignored);
  }

  fs::path m_directory;
};

TEST_F(ThirdParty, SqliteKeepsARowOfAWalDatabaseUnderAUtf8Name) {
  const fs::path file = m_directory / u8"词库.db";
  // Bytes a keyword may hold: a line end, quotes, a control character.
  const std::string keyword = "手机\r\n\"=1+1\"\x01";

  const DatabaseHandle writer = openDatabase(file);
  ASSERT_TRUE(writer);
  EXPECT_NE(sqlite3_threadsafe(), 0);
  EXPECT_EQ(firstText(writer.get(), "PRAGMA journal_mode=WAL"), "wal");
  ASSERT_EQ(sqlite3_exec(writer.get(), "CREATE TABLE keyword (shown TEXT NOT NULL)", nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(writer.get());
  {
    const StatementHandle insert = prepare(writer.get(), "INSERT INTO keyword (shown) VALUES (?1)");
    ASSERT_TRUE(insert);
    sqlite3_bind_text(insert.get(), 1, keyword.data(), static_cast<int>(keyword.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert.get()), SQLITE_DONE) << sqlite3_errmsg(writer.get());
  }
  EXPECT_TRUE(fs::exists(m_directory / u8"词库.db-wal"));

  // Still open for writing: the reader finds the row in the WAL, not yet in
  // the database file.
  const DatabaseHandle reader = openDatabase(file);
  ASSERT_TRUE(reader);
  EXPECT_EQ(firstText(reader.get(), "SELECT shown FROM keyword"), keyword);
  EXPECT_EQ(firstText(reader.get(), "PRAGMA integrity_check"), "ok");
}

TEST_F(ThirdParty, XlsxwriterWritesAWholeZipFileUnderAUtf8Name) {
  const fs::path file = m_directory / u8"关键词.xlsx";
  lxw_workbook* workbook = workbook_new(utf8(file).c_str());
  ASSERT_NE(workbook, nullptr);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(worksheet_write_string(sheet, 0, 0, "=1+1", nullptr), LXW_NO_ERROR);
  EXPECT_EQ(worksheet_write_number(sheet, 0, 1, 12306, nullptr), LXW_NO_ERROR);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

  ASSERT_TRUE(fs::exists(file));
  const std::string bytes = readFile(file);
  ASSERT_GT(bytes.size(), 2000U);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  // A zip file without a comment ends with its 22-byte central directory end.
  EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), "PK\x05\x06");
  EXPECT_NE(bytes.find("xl/worksheets/sheet1.xml"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
