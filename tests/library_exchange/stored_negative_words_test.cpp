// Keywords holding a negative word stored in the library are hidden from the
// export, from roots and groups, and from the report, and come back when the
// word is removed: nothing is deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/exchange/export_rows.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/root_rows.h"
#include "library/library_file.h"
#include "library/negative_words.h"
#include "library/report/report_gather.h"
#include "library/roots/dictionary_segmenter.h"
#include "library/roots/root_index.h"
#include "library/roots/word_list.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/support/temp_files.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

using Keywords = std::vector<std::string>;

// Keeps only the keyword text of each exported row, in the order written.
class KeywordCollector final : public ExportWriter {
 public:
  void write(const ExportRow& row) override { keywords.emplace_back(row.keyword); }
  void finish() override {}
  Keywords keywords;
};

// Runs a full export in recorded order; the check fails the test if the export reports no result.
Keywords exported(Database& database, const ExportFilter& filter = {}) {
  KeywordCollector writer;
  EXPECT_TRUE(exportRows(database, filter, ExportOrder::Recorded, writer, nullptr).has_value());
  return writer.keywords;
}

// Every keyword that roots and groups are computed from, in group order,
// sorted for comparing.
Keywords grouped(Database& database) {
  const roots::DictionarySegmenter segmenter(roots::WordDictionary::builtIn());
  const roots::StopRoots stopRoots = roots::StopRoots::defaults();
  roots::RootIndex index(segmenter, stopRoots);
  EXPECT_TRUE(addLibraryKeywords(database, index, nullptr));
  Keywords keywords;
  for (const roots::Group& group : roots::groupKeywords(index, 1)) {
    for (const roots::KeywordIndex k : group.keywords) keywords.emplace_back(index.keyword(k));
  }
  // Group order differs from recorded order, so the list is sorted before comparing.
  std::sort(keywords.begin(), keywords.end());
  return keywords;
}

struct Reported {
  Keywords keywords;
  std::int64_t withVolume = 0;
  std::int64_t volume = 0;
};

// Gathers the report and also checks that its summary count matches the keywords it lists.
Reported reported(Database& database) {
  const ReportData data = gatherReport(database);
  Reported seen{{}, data.summary.withVolume, data.summary.volume};
  for (const ReportKeyword& keyword : data.keywords) seen.keywords.push_back(keyword.shown);
  EXPECT_EQ(data.summary.keywords, static_cast<std::int64_t>(data.keywords.size()));
  return seen;
}

Keywords sorted(Keywords keywords) {
  std::sort(keywords.begin(), keywords.end());
  return keywords;
}

TEST(StoredNegativeWords, HideKeywordsEverywhereAndRemovingThemBringsThemBack) {
  const ::quorvane::testing::TempFolder folder;
  const auto file = folder / "kw.db";
  const Keywords all = {"手机壳", "二手手机", "Free Download 手机", "手机回收", "手机\n二手"};
  {
    testing::LibraryBuilder library(file);
    const std::int64_t first = library.keyword(all[0]);
    const std::int64_t second = library.keyword(all[1]);
    // Only the first two keywords get figures; the rest have none, so hiding them leaves the
    // volume sum unchanged.
    for (std::size_t i = 2; i < all.size(); ++i) (void)library.keyword(all[i]);
    // The second keyword's latest total is 30, from its later day, so with the first keyword's 100
    // the unfiltered sum is 130.
    library.volume(first, "2026-12-10", 1, 100);
    library.volume(second, "2026-12-10", 2, 20);
    library.volume(second, "2026-12-11", 3, 30);
  }

  struct Case {
    const char* name;
    Keywords stored;
    Keywords shown;  // in the order recorded
    std::int64_t volume;  // the report's sum of latest totals
  };
  // Worked sums: hiding 二手 removes the second keyword and its 30, leaving 100; hiding 回收 and 壳
  // removes the first keyword and its 100, leaving 30; the full-width, spaced ＦＲＥＥ   download
  // still matches Free Download 手机 once normalised.
  const Case cases[] = {
      {"no stored words", {}, all, 130},
      {"a word inside keywords, across a line end", {"二手"}, {"手机壳", "Free Download 手机", "手机回收"}, 100},
      {"compared normalised", {"ＦＲＥＥ   download"}, {"手机壳", "二手手机", "手机回收", "手机\n二手"}, 130},
      {"several words", {"回收", "壳"}, {"二手手机", "Free Download 手机", "手机\n二手"}, 30},
      {"a word in every keyword", {"手机"}, {}, 0},
      {"a word in none", {"电脑"}, all, 130},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    {
      // The writer closes at the end of this block, before the read-only connection opens.
      Database writer = openLibrary(file, OpenMode::ExistingOnly, "write");
      for (const std::string& word : row.stored) ASSERT_TRUE(addNegativeWord(writer, word));
    }
    Database database = openLibrary(file, OpenMode::ReadOnly, "read");
    EXPECT_EQ(exported(database), row.shown);
    EXPECT_EQ(grouped(database), sorted(row.shown));
    const Reported report = reported(database);
    EXPECT_EQ(report.keywords, row.shown);
    EXPECT_EQ(report.volume, row.volume);

    // The export's own exclusions come on top of the stored words.
    ExportFilter filter;
    filter.excludedWords = {"download"};
    // std::erase does nothing when the stored words have already hidden that keyword.
    Keywords both = row.shown;
    std::erase(both, "Free Download 手机");
    EXPECT_EQ(exported(database, filter), both);

    // Removing the words brings every keyword back.
    Database writer = openLibrary(file, OpenMode::ExistingOnly, "write");
    for (const std::string& word : row.stored) ASSERT_TRUE(removeNegativeWord(writer, word));
    EXPECT_EQ(exported(database), all);
    EXPECT_EQ(grouped(database), sorted(all));
    EXPECT_EQ(reported(database).keywords, all);
  }
}

}  // namespace
}  // namespace quorvane::library
