#include "library/exchange/export_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/exchange/export_writer.h"
#include "library/exchange/local_time.h"
#include "library/library_file.h"
#include "tests/library_exchange/library_builder.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

struct Collected {
  std::string keyword;
  std::string parent;
  bool hasVolume;
  std::int64_t today;
  std::int64_t total;
  std::string day;
};

class CollectingWriter final : public ExportWriter {
 public:
  void write(const ExportRow& row) override {
    rows.push_back({std::string(row.keyword), std::string(row.parent), row.hasVolume, row.today, row.total,
                    std::string(row.volumeDay)});
  }
  void finish() override {}
  std::vector<Collected> rows;
};

// 手机 ─┬─ 手机壳 ── ＡＢＣ手机
//       └─ 手机招聘 ─┘
// 电脑 ── 电脑包 ── 电脑 (a cycle)
class ExportRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_file = fs::temp_directory_path() /
             (std::string("quorvane-export-rows-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    fs::remove(m_file);
    testing::LibraryBuilder library(m_file);
    const std::int64_t t0 = 1'765'500'000;
    const auto phone = library.keyword("手机", t0);
    const auto phoneCase = library.keyword("手机壳", t0 + 5);
    const auto phoneJobs = library.keyword("手机招聘", t0 + 10);
    const auto fullWidth = library.keyword("ＡＢＣ手机", t0 + 20);
    const auto computer = library.keyword("电脑", t0 + 1);
    const auto computerBag = library.keyword("电脑包", t0 + 30);
    library.answer(phone, 0, phoneCase);
    library.answer(phone, 1, phoneJobs);
    library.answer(phoneJobs, 0, fullWidth);  // the later parent
    library.answer(phoneCase, 0, fullWidth);
    library.answer(computer, 0, computerBag);
    library.answer(computerBag, 0, computer);
    library.volume(phone, "2026-12-10", 10, 100);
    library.volume(phone, "2026-12-11", 20, 200);
    library.volume(phoneCase, "2026-12-11", 5, 50);
    library.volume(phoneJobs, "2026-12-11", 30, 3000);
    library.volume(computer, "2026-12-10", 1000, 9000);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(m_file.string() + suffix, ignored);
  }

  std::vector<Collected> exported(const ExportFilter& filter, ExportOrder order = ExportOrder::Recorded) {
    Database database = openLibrary(m_file, OpenMode::ReadOnly, "export");
    CollectingWriter writer;
    const auto counts = exportRows(database, filter, order, writer, nullptr);
    EXPECT_TRUE(counts.has_value());
    if (counts) {
      EXPECT_EQ(counts->written, writer.rows.size());
    }
    return writer.rows;
  }

  std::vector<std::string> keywords(const ExportFilter& filter, ExportOrder order = ExportOrder::Recorded) {
    std::vector<std::string> shown;
    for (const Collected& row : exported(filter, order)) shown.push_back(row.keyword);
    return shown;
  }

  fs::path m_file;
};

ExportFilter excluding(std::vector<std::string> words) {
  ExportFilter filter;
  for (const std::string& word : words) filter.excludedWords.push_back(text::normaliseKeyword(word));
  return filter;
}

TEST_F(ExportRowsTest, EachFilterAndTheirCombination) {
  struct Case {
    const char* name;
    ExportFilter filter;
    std::vector<std::string> keywords;
  };
  ExportFilter containsBoth;
  containsBoth.containedTexts = {"手机", "壳"};
  ExportFilter containsFolded;
  containsFolded.containedTexts = {text::normaliseKeyword("Abc")};
  ExportFilter minTotal;
  minTotal.minTotal = 200;
  ExportFilter minTotalAboveOldFigure;
  minTotalAboveOldFigure.minTotal = 201;
  ExportFilter minToday;
  minToday.minToday = 20;
  ExportFilter maxLength;
  maxLength.maxLength = 2;
  ExportFilter underPhone;
  underPhone.underKey = "手机";
  ExportFilter underCycle;
  underCycle.underKey = "电脑包";
  ExportFilter combined = excluding({"招聘"});
  combined.underKey = "手机";
  combined.minTotal = 50;
  const Case cases[] = {
      {"no filter", {}, {"手机", "手机壳", "手机招聘", "ＡＢＣ手机", "电脑", "电脑包"}},
      {"negative word", excluding({"招聘"}), {"手机", "手机壳", "ＡＢＣ手机", "电脑", "电脑包"}},
      {"negative word compared normalised", excluding({"ａbc"}), {"手机", "手机壳", "手机招聘", "电脑", "电脑包"}},
      {"several negative words", excluding({"壳", "脑"}), {"手机", "手机招聘", "ＡＢＣ手机"}},
      {"contains each text", containsBoth, {"手机壳"}},
      {"contains compared normalised", containsFolded, {"ＡＢＣ手机"}},
      {"least total of the latest day", minTotal, {"手机", "手机招聘", "电脑"}},
      {"an older day's figure does not count", minTotalAboveOldFigure, {"手机招聘", "电脑"}},
      {"least today", minToday, {"手机", "手机招聘", "电脑"}},
      {"most characters, not bytes", maxLength, {"手机", "电脑"}},
      {"under a keyword, itself included", underPhone, {"手机", "手机壳", "手机招聘", "ＡＢＣ手机"}},
      {"under a keyword in a cycle", underCycle, {"电脑", "电脑包"}},
      {"filters combine with AND", combined, {"手机", "手机壳"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keywords(c.filter), c.keywords);
  }
}

TEST_F(ExportRowsTest, RowsCarryTheFirstSeenParentAndTheLatestFigures) {
  const std::vector<Collected> rows = exported({});
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].parent, "");
  EXPECT_TRUE(rows[0].hasVolume);
  EXPECT_EQ(rows[0].day, "2026-12-11");
  EXPECT_EQ(rows[0].today, 20);
  EXPECT_EQ(rows[0].total, 200);
  EXPECT_EQ(rows[1].parent, "手机");
  // Answered by 手机招聘 and by 手机壳; 手机壳 was seen first.
  EXPECT_EQ(rows[3].parent, "手机壳");
  EXPECT_FALSE(rows[3].hasVolume);
  EXPECT_EQ(rows[4].parent, "电脑包");
}

TEST_F(ExportRowsTest, EveryOrderGivesTheSameParents) {
  // Keyword order finds each parent by a search, the recorded order by a walk
  // beside the rows.
  std::map<std::string, std::string> walked;
  for (const Collected& row : exported({})) walked[row.keyword] = row.parent;
  std::map<std::string, std::string> searched;
  for (const Collected& row : exported({}, ExportOrder::Keyword)) searched[row.keyword] = row.parent;
  EXPECT_EQ(walked, searched);
}

TEST_F(ExportRowsTest, Orders) {
  struct Case {
    const char* name;
    ExportOrder order;
    std::vector<std::string> keywords;
  };
  const Case cases[] = {
      {"keyword: normalised text, byte order", ExportOrder::Keyword,
       {"ＡＢＣ手机", "手机", "手机壳", "手机招聘", "电脑", "电脑包"}},
      {"total: largest first, none last", ExportOrder::Total,
       {"电脑", "手机招聘", "手机", "手机壳", "ＡＢＣ手机", "电脑包"}},
      {"today: largest first, none last", ExportOrder::Today,
       {"电脑", "手机招聘", "手机", "手机壳", "ＡＢＣ手机", "电脑包"}},
      {"first seen", ExportOrder::FirstSeen, {"手机", "电脑", "手机壳", "手机招聘", "ＡＢＣ手机", "电脑包"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keywords({}, c.order), c.keywords);
  }
}

TEST_F(ExportRowsTest, ProgressCanStopTheExport) {
  Database database = openLibrary(m_file, OpenMode::ReadOnly, "export");
  CollectingWriter writer;
  // Fewer rows than one progress step: the last call reports the counts.
  std::uint64_t reported = 0;
  const auto counts = exportRows(database, {}, ExportOrder::Recorded, writer, [&](const ExportCounts& progress) {
    reported = progress.read;
    return true;
  });
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(reported, 6u);
}

TEST(CharacterCount, CountsCodePointsAndEachBadSequenceAsOne) {
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(characterCount("abc"), 3u);
  EXPECT_EQ(characterCount("手机壳"), 3u);
  EXPECT_EQ(characterCount("\xF0\xA0\x80\x80"), 1u);
  EXPECT_EQ(characterCount("a\xFF" "b"), 3u);
  EXPECT_EQ(characterCount(std::string("a\0b", 3)), 3u);
}

TEST(CsvWriter, WritesTheBatchFormWithLocalTimes) {
  // A named file: tmpfile() writes to the drive's root on Windows.
  const fs::path path = fs::temp_directory_path() / "quorvane-csv-writer-test.csv";
  std::FILE* file = std::fopen(path.string().c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  {
    const auto writer = makeCsvWriter(file, "test");
    ExportRow row;
    row.keyword = "a,\"b\"\r\nc";
    row.parent = "手机";
    row.firstSeen = 1'765'500'000;
    row.lastSeen = 1'765'500'000;
    writer->write(row);
    row.keyword = "007";
    row.parent = "";
    row.hasVolume = true;
    row.volumeDay = "2026-12-11";
    row.today = 5;
    row.total = 50;
    writer->write(row);
    writer->finish();
  }
  std::rewind(file);
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  fs::remove(path);
  const std::string moment = localDateTime(1'765'500'000);
  EXPECT_EQ(bytes, "\xEF\xBB\xBFkeyword,parent,first_seen,last_seen,today,total,volume_day\r\n"
                   "\"a,\"\"b\"\"\r\nc\",手机," + moment + "," + moment + ",,,\r\n"
                   "007,," + moment + "," + moment + ",5,50,2026-12-11\r\n");
}

}  // namespace
}  // namespace quorvane::library
