// What the report shows, read from a real library file: the summary, each
// keyword's parent and latest figures, and the history only where there are
// two or more days.

#include "library/report/report_gather.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "library/library_file.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

// Each test gets a new, empty library in its own temporary folder. The helpers insert rows
// straight into the keyword, answer and volume tables, so a test sets ids, times and days exactly.
class GatherReport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps repeated or parallel runs from sharing a folder. The helpers below
    // expect the tables they write to exist once the library is opened.
    m_folder = fs::temp_directory_path() / ("quorvane-report-test-" + std::to_string(random()));
    fs::create_directories(m_folder);
    m_database = openLibrary(m_folder / "kw.db", OpenMode::CreateIfMissing, "write");
  }
  void TearDown() override {
    // The open library is released before its folder is removed. remove_all reports errors through
    // the error code, so a failed cleanup does not fail the test.
    m_database = Database();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  void keyword(std::int64_t id, std::string_view shown, std::int64_t firstSeen, bool fetched = false) {
    // Key and shown text both take ?2, and first and last seen both take ?3. fetched_at stays NULL
    // unless fetched is set, and the summary's expanded count follows those non-NULL rows.
    Statement insert = m_database.prepare(
        "INSERT INTO keyword (id, key, shown, first_seen, last_seen, fetched_at) VALUES (?1, ?2, ?2, ?3, ?3, ?4)");
    insert.bind(1, id).bind(2, shown).bind(3, firstSeen);
    if (fetched) insert.bind(4, firstSeen); else insert.bindNull(4);
    insert.run();
  }
  void answer(std::int64_t parent, std::int64_t position, std::int64_t child) {
    m_database.prepare("INSERT INTO answer (parent, position, child) VALUES (?1, ?2, ?3)")
        .bind(1, parent).bind(2, position).bind(3, child).run();
  }
  void volume(std::int64_t keywordId, std::string_view day, std::int64_t today, std::int64_t total) {
    m_database.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, keywordId).bind(2, day).bind(3, today).bind(4, total).run();
  }

  fs::path m_folder;
  Database m_database;
};

// 2026-11-01 00:00:00 UTC, and a day.
constexpr std::int64_t kNov1 = 1793491200;
constexpr std::int64_t kDay = 86400;

TEST_F(GatherReport, ReadsSummaryParentsLatestFiguresAndHistories) {
  keyword(1, "seed", kNov1 + 3600, true);
  keyword(2, "late parent", kNov1 + 2 * kDay, true);
  keyword(3, "early parent", kNov1 + kDay, true);
  keyword(4, "child", kNov1 + 2 * kDay + 7200);
  // Six bytes with an invalid byte and an embedded NUL, to show the text survives as bytes. It is
  // first seen one second before a day ends, so firstSeen is the day the time falls in.
  keyword(5, std::string_view("bad\xFF\0x", 6), kNov1 + 4 * kDay - 1);
  // The child is in two answers: its parent is the answering keyword seen
  // first, whatever the ids or positions.
  answer(2, 0, 4);
  // Keyword 3 is first seen a day before keyword 2. It becomes the child's parent even though its
  // id is higher and its position later.
  answer(3, 5, 4);
  answer(1, 0, 2);
  answer(1, 1, 3);
  // Days are written out of order. History still comes back sorted by day, and the latest figures
  // come from the greatest day.
  volume(1, "2026-11-01", 10, 1000);
  volume(1, "2026-11-03", 30, 1300);
  volume(1, "2026-11-02", 20, 1200);
  volume(4, "2026-11-03", 4, 44);
  volume(5, "2026-11-05", 5, 55);
  volume(5, "2026-11-04", 6, 50);

  const ReportData data = gatherReport(m_database);

  EXPECT_EQ(data.summary.keywords, 5);
  EXPECT_EQ(data.summary.expanded, 3);
  // Keywords 1, 4 and 5 have volume rows; 2 and 3 have none.
  EXPECT_EQ(data.summary.withVolume, 3);
  EXPECT_EQ(data.summary.firstDay, "2026-11-01");
  EXPECT_EQ(data.summary.lastDay, "2026-11-05");
  EXPECT_EQ(data.summary.dayCount, 5);
  // Each keyword's latest total is added once; for keyword 5 that is 55, not the 50 written after
  // it.
  EXPECT_EQ(data.summary.volume, 1300 + 44 + 55);
  ASSERT_EQ(data.keywords.size(), 5u);

  const ReportKeyword& seed = data.keywords[0];
  EXPECT_EQ(seed.shown, "seed");
  EXPECT_EQ(seed.parent, "");
  EXPECT_EQ(seed.firstSeen, "2026-11-01");
  EXPECT_EQ(seed.today, 30);
  EXPECT_EQ(seed.total, 1300);
  ASSERT_EQ(seed.history.size(), 3u);
  EXPECT_EQ(seed.history[0].day, "2026-11-01");
  EXPECT_EQ(seed.history[1].day, "2026-11-02");
  EXPECT_EQ(seed.history[2].total, 1300);

  EXPECT_EQ(data.keywords[1].parent, "seed");
  // With no volume rows the figures are empty optionals, not zeros.
  EXPECT_FALSE(data.keywords[1].total.has_value());
  EXPECT_TRUE(data.keywords[1].history.empty());

  const ReportKeyword& child = data.keywords[3];
  EXPECT_EQ(child.parent, "early parent");
  EXPECT_EQ(child.firstSeen, "2026-11-03");
  EXPECT_EQ(child.total, 44);
  EXPECT_TRUE(child.history.empty()) << "one day is no history";

  const ReportKeyword& bytes = data.keywords[4];
  EXPECT_EQ(bytes.shown, std::string("bad\xFF\0x", 6));
  EXPECT_EQ(bytes.firstSeen, "2026-11-04");
  EXPECT_EQ(bytes.today, 5) << "latest is the greatest day, not the last written";
  ASSERT_EQ(bytes.history.size(), 2u);
  EXPECT_EQ(bytes.history[0].day, "2026-11-04");
}

TEST_F(GatherReport, AnEmptyLibraryGivesZeroes) {
  const ReportData data = gatherReport(m_database);
  EXPECT_EQ(data.summary.keywords, 0);
  EXPECT_EQ(data.summary.volume, 0);
  EXPECT_EQ(data.summary.firstDay, "");
  // With no volume at all the day range is an empty string rather than a made-up day.
  EXPECT_TRUE(data.keywords.empty());
}

}  // namespace
}  // namespace quorvane::library
