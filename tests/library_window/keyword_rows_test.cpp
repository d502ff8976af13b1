// The keyword table's rows over real library files: filter, order and the
// row window as a table of cases, a stale filter that never shows, and rows
// filed while the table is open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_window/keyword_rows.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/library_window/window_support.h"
#include "tests/support/temp_files.h"

namespace quorvane::library_window {
namespace {

using library::testing::LibraryBuilder;
using quorvane::testing::TempFolder;
using testing::settle;

// 3000 repeats of one character and a different last one. A case matches on its tail, and the row
// window must return the keyword whole.
const std::string kVeryLong = [] {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "长";
  return text + "尾";
}();

// Ids 1..8, in this order; figures and answers as below.
void buildKnownRows(const std::filesystem::path& file) {
  LibraryBuilder builder(file);
  // The second argument is the first-seen time. These times make the 'by first seen' order 7
  // (…000), 4 (…050), 1, 2, 3, 5, 6, 8.
  const auto caseShell = builder.keyword("手机壳", 1'765'500'100);          // 1
  const auto iphone = builder.keyword("iPhone 15 手机壳", 1'765'500'200);  // 2
  builder.keyword("ＡＢＣ全角", 1'765'500'300);                             // 3
  builder.keyword("  blank   spaced  ", 1'765'500'050);                  // 4
  builder.keyword("😀 emoji 手机", 1'765'500'400);                          // 5
  builder.keyword(kVeryLong, 1'765'500'500);                             // 6
  const auto phone = builder.keyword("手机", 1'765'500'000);               // 7
  const auto apple = builder.keyword("苹果手机", 1'765'500'600);           // 8
  builder.volume(caseShell, "2026-01-01", 5, 90);
  builder.volume(caseShell, "2026-01-02", 7, 100);  // the latest day counts
  builder.volume(iphone, "2026-01-02", 40, 500);
  builder.volume(apple, "2026-01-03", 20, 300);
  // Id 3 (ＡＢＣ全角) given as a number. Its figures put it among the rows with figures, giving 1, 2,
  // 3, 8.
  builder.volume(3, "2026-01-02", 1, 100);
  // 手机壳 answers with id 2, so its parent is 手机壳. 手机 answers with 8 and 1, so both have 手机 as
  // parent. Sorting by parent therefore gives 1, 8 (手机), then 2 (手机壳), then the rows with no
  // parent.
  builder.answer(caseShell, 0, iphone);
  builder.answer(phone, 0, apple);
  builder.answer(phone, 1, caseShell);
}

// Builds a filter of words, an optional least total and the only-with-figures flag; the group
// keeps its default.
RowFilter matching(std::string words, std::optional<std::int64_t> minTotal = std::nullopt, bool figures = false) {
  RowFilter filter;
  filter.words = std::move(words);
  filter.minTotal = minTotal;
  filter.onlyWithFigures = figures;
  return filter;
}

// One case: a label for failure messages, the filter and order to apply, and the ids expected in
// shown order.
struct Case {
  const char* name;
  RowFilter filter;
  RowOrder order;
  std::vector<std::int64_t> ids;
};

TEST(KeywordRows, FiltersAndOrdersAsTheTableShows) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  buildKnownRows(file);
  using C = Column;
  // Totals are 2:500, 8:300, 1:100, 3:100. Largest first gives 2, 8, 1, 3, with the tie at 100
  // kept in entry order. A least total of 200 keeps only 2 and 8.
  const std::vector<Case> cases = {
      {"everything, as entered", {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"one word", matching("手机"), {}, {1, 2, 5, 7, 8}},
      {"letter case folded", matching("IPHONE"), {}, {2}},
      {"full-width folded", matching("ａｂｃ"), {}, {3}},
      {"blank runs folded", matching("blank spaced"), {}, {4}},
      {"every word, any order, ideographic space", matching("壳　手机"), {}, {1, 2}},
      {"emoji", matching("😀"), {}, {5}},
      {"a very long keyword", matching("长长长尾"), {}, {6}},
      {"nothing matches", matching("zzz"), {}, {}},
      {"blanks only are no filter", matching("   "), {}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"least total", matching("", 200), {}, {2, 8}},
      {"only with figures", matching("", std::nullopt, true), {}, {1, 2, 3, 8}},
      {"words and figures", matching("手机", std::nullopt, true), {}, {1, 2, 8}},
      {"by total, largest first, no figures last", {}, {C::Total, true}, {2, 8, 1, 3, 4, 5, 6, 7}},
      {"by total, smallest first, no figures last", {}, {C::Total, false}, {1, 3, 8, 2, 4, 5, 6, 7}},
      {"by today", matching("", std::nullopt, true), {C::Today, true}, {2, 8, 1, 3}},
      {"by keyword", matching("手机"), {C::Keyword, false}, {2, 7, 1, 8, 5}},
      {"by keyword, reversed", matching("手机"), {C::Keyword, true}, {5, 8, 1, 7, 2}},
      {"by parent, none last", {}, {C::Parent, false}, {1, 8, 2, 3, 4, 5, 6, 7}},
      {"by first seen", {}, {C::FirstSeen, false}, {7, 4, 1, 2, 3, 5, 6, 8}},
      {"by day", {}, {C::Day, true}, {8, 2, 1, 3, 4, 5, 6, 7}},
      {"entered, reversed", matching("手机"), {std::nullopt, true}, {8, 7, 5, 2, 1}},
  };
  KeywordRows rows(file, nullptr);
  ASSERT_TRUE(settle(rows));
  EXPECT_EQ(rows.counts().inLibrary, 8u);
  for (const Case& c : cases) {
    // One change at a time, each awaited: a result for the filter alone
    // would be a true result too, only not the one this case checks.
    if (!(c.filter == rows.filter())) {
      rows.setFilter(c.filter);
      ASSERT_TRUE(settle(rows)) << c.name;
    }
    if (!(c.order == rows.order())) {
      rows.setOrder(c.order);
      ASSERT_TRUE(settle(rows)) << c.name;
    }
    // shownIds lists ids in shown order. inLibrary stays 8 whatever the filter.
    EXPECT_EQ(rows.shownIds(), c.ids) << c.name;
    EXPECT_EQ(rows.counts().shown, c.ids.size()) << c.name;
    EXPECT_EQ(rows.counts().inLibrary, 8u) << c.name;
  }
}

TEST(KeywordRows, RowWindowReadsShownFormParentAndFigures) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  buildKnownRows(file);
  KeywordRows rows(file, nullptr);
  ASSERT_TRUE(settle(rows));
  // Largest total first: rows 2, 8, 1, 3, then the rows with no figures, 4, 5, 6, 7, in entry
  // order.
  rows.setOrder({Column::Total, true});
  ASSERT_TRUE(settle(rows));
  rows.prepareRows(0, 7);
  const ShownRow& top = rows.row(0);
  EXPECT_EQ(top.id, 2);
  EXPECT_EQ(top.keyword, "iPhone 15 手机壳");
  EXPECT_EQ(top.parent, "手机壳");
  EXPECT_TRUE(top.hasFigures);
  EXPECT_EQ(top.today, 40);
  EXPECT_EQ(top.total, 500);
  EXPECT_EQ(top.day, "2026-01-02");
  EXPECT_EQ(top.firstSeen.size(), 16u);  // 'YYYY-MM-DD HH:MM' in local time
  // The parent seen first of those whose answers hold it.
  EXPECT_EQ(rows.row(2).keyword, "手机壳");
  EXPECT_EQ(rows.row(2).parent, "手机");
  EXPECT_EQ(rows.row(2).total, 100);
  // Row 3 is id 3, tied with id 1 at total 100 and placed after it.
  const ShownRow& blank = rows.row(3);
  EXPECT_EQ(blank.keyword, "ＡＢＣ全角");
  // The last row is 手机. It has no figures, and no answer holds it, so it has no parent.
  const ShownRow& none = rows.row(7);
  EXPECT_EQ(none.keyword, "手机");
  EXPECT_FALSE(none.hasFigures);
  EXPECT_EQ(none.parent, "");
  EXPECT_EQ(rows.row(5).keyword, "😀 emoji 手机");
  EXPECT_EQ(rows.row(6).keyword, kVeryLong);
  // Past the end: an empty row, no crash.
  EXPECT_EQ(rows.row(99).id, 0);
}

TEST(KeywordRows, StaleFilterNeverShows) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  {
    LibraryBuilder builder(file);
    for (int i = 0; i < 200'000; ++i) {
      // Every third keyword (i % 3 == 0) gets 红色 and the rest 蓝色: 66,667 red and 133,333 blue.
      // Even i also get figures with total i % 1009.
      const auto id = builder.keyword("词" + std::to_string(i) + (i % 3 == 0 ? " 红色" : " 蓝色"));
      if (i % 2 == 0) builder.volume(id, "2026-01-02", i % 97, i % 1009);
    }
  }
  KeywordRows rows(file, nullptr);
  ASSERT_TRUE(settle(rows));
  // Each of these starts work the next one makes stale at once.
  rows.setOrder({Column::Keyword, false});
  rows.setFilter(matching("红"));
  rows.setOrder({Column::Total, true});
  rows.setFilter(matching("蓝色"));
  ASSERT_TRUE(testing::waitUntil(
      [&] { return rows.takeResult() && rows.counts().shown == 200'000u - 66'667u && rows.shownIds().size() > 1; }));
  rows.prepareRows(0, 1);
  EXPECT_NE(rows.row(0).keyword.find("蓝色"), std::string::npos);
  // 1008 is the largest possible total. i = 1008 is red, but i = 5044 is even, blue, and gives
  // 5044 % 1009 = 1008.
  EXPECT_EQ(rows.row(0).total, 1008);
  EXPECT_GE(rows.row(0).total, rows.row(1).total);
  // Nothing older comes after it.
  std::this_thread::sleep_for(std::chrono::milliseconds{300});
  // After 300 ms no further result arrives, so no earlier request is delivered after the last one.
  EXPECT_FALSE(rows.takeResult());
}

TEST(KeywordRows, RefreshFindsRowsFiledSince) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  buildKnownRows(file);
  KeywordRows rows(file, nullptr);
  ASSERT_TRUE(settle(rows));
  rows.setFilter(matching("手机"));
  ASSERT_TRUE(settle(rows));
  rows.setOrder({Column::Total, true});
  ASSERT_TRUE(settle(rows));
  std::int64_t added = 0;
  {
    LibraryBuilder builder(file);
    // Filed while the table is open. 华为手机 matches the filter; 连衣裙 does not, but it counts toward
    // the library's total of 10.
    added = builder.keyword("华为手机");
    builder.keyword("连衣裙");
  }
  rows.refresh();
  ASSERT_TRUE(settle(rows));
  EXPECT_EQ(rows.counts().inLibrary, 10u);
  // Having no figures, the new row sorts after 5 and 7, the other rows without figures, by entry
  // order.
  EXPECT_EQ(rows.shownIds(), (std::vector<std::int64_t>{2, 8, 1, 5, 7, added}));
  // Figures filed a moment after their keyword still reach the table.
  {
    LibraryBuilder builder(file);
    // A total of 9999 puts it first under the largest-first order.
    builder.volume(added, "2026-01-04", 9, 9999);
  }
  rows.refresh();
  ASSERT_TRUE(settle(rows));
  EXPECT_EQ(rows.shownIds().front(), added);
  rows.prepareRows(0, 0);
  EXPECT_EQ(rows.row(0).total, 9999);
}

}  // namespace
}  // namespace quorvane::library_window
