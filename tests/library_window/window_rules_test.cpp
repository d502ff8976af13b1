// The library window's rules and texts, decided once for both shells: how a
// box is read, which way a column sorts first, and what the lines say in
// each language.

#include <gtest/gtest.h>

#include <limits>

#include "i18n/translate.h"
#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"

namespace quorvane::library_window {
namespace {

// Sets the process's language for one test and puts English back after it.
class InLanguage {
 public:
  explicit InLanguage(i18n::Language language) { i18n::useLanguage(language); }
  // English is put back rather than the earlier language, so every later test can assume English.
  ~InLanguage() { i18n::useLanguage(i18n::Language::English); }
  // Copying is deleted because each copy would reset the language to English again in its
  // destructor.
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

TEST(WindowRules, NumberBoxesAreReadAsQuorvaneBatchReadsItsOptions) {
  struct Case {
    const char* text;
    // A reference is safe here because it binds to the namespace constants, which outlive the
    // array.
    const NumberRange& range;
    int expected;
  };
  // Empty or unreadable text gives a fixed value for each range (2 for depth, 100 for pause), and
  // "12abc" also gives 100, not 12. Spaces are trimmed, and values out of range are clamped: 0
  // becomes 1 and 99 becomes 32 for jobs, -5 becomes 0 and an overflowing number becomes 3,600,000
  // for pause. Depth accepts 1000.
  const Case cases[] = {
      {"", kDepthRange, 2},          {"3", kDepthRange, 3},          {" 7 ", kJobsRange, 7},
      {"0", kJobsRange, 1},          {"99", kJobsRange, 32},         {"abc", kPauseRange, 100},
      {"12abc", kPauseRange, 100},   {"-5", kPauseRange, 0},         {"3600001", kPauseRange, 3'600'000},
      {"99999999999999999999999", kPauseRange, 3'600'000},           {"1000", kDepthRange, 1000},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(numberIn(row.text, row.range), row.expected) << '"' << row.text << '"';
  }
}

// Only a positive number gives a value. "5000000000" shows the value is 64-bit, and a number too
// large for it is clamped to the int64 maximum rather than refused.
TEST(WindowRules, LeastTotalIsNothingUnlessAPositiveNumber) {
  EXPECT_EQ(leastTotal(""), std::nullopt);
  EXPECT_EQ(leastTotal("0"), std::nullopt);
  EXPECT_EQ(leastTotal("-3"), std::nullopt);
  EXPECT_EQ(leastTotal("x"), std::nullopt);
  EXPECT_EQ(leastTotal("5000000000"), 5'000'000'000);  // beyond 32 bits
  EXPECT_EQ(leastTotal("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
}

TEST(WindowRules, SeedLinesAreTrimmedOfEveryKindOfSpace) {
  // Ideographic space, no-break space, CR LF and a bare CR, blank lines, and
  // a space inside a seed, which stays.
  EXPECT_EQ(seedLines("\u3000手机\u3000\r\n\r\n \u00a0手机 壳\t\r华为\n\n"),
            (std::vector<std::string>{"手机", "手机 壳", "华为"}));
  // Lines holding only ASCII or ideographic spaces are dropped, so such text gives an empty list.
  EXPECT_EQ(seedLines(" \n\u3000\n"), std::vector<std::string>{});
  // A character whose last bytes look like nothing in particular is kept whole.
  EXPECT_EQ(seedLines("\u3001"), std::vector<std::string>{"\u3001"});
}

TEST(WindowRules, FiguresAndDaysSortLargestFirstAndASecondClickReverses) {
  // For figure and date columns, the first click sorts largest first (true) and a second click on
  // the same column gives false.
  for (const Column column : {Column::Today, Column::Total, Column::Day, Column::FirstSeen}) {
    EXPECT_EQ(nextOrder({}, column), (RowOrder{column, true}));
    EXPECT_EQ(nextOrder({column, true}, column), (RowOrder{column, false}));
  }
  // Text columns start with false even when the previous order was largest first on another
  // column, and a second click switches them to true.
  for (const Column column : {Column::Keyword, Column::Parent}) {
    EXPECT_EQ(nextOrder({Column::Total, true}, column), (RowOrder{column, false}));
    EXPECT_EQ(nextOrder({column, false}, column), (RowOrder{column, true}));
  }
}

TEST(ShownTexts, CaptionsLoseTheirMnemonicsInEitherForm) {
  struct Case {
    const char* caption;
    bool withoutColon;
    const char* expected;
  };
  // Both the "(&X)" suffix and a bare "&" are removed, "&&" becomes one "&", and a trailing "…" is
  // dropped. withoutColon drops a full-width or ASCII colon, and without it "Depth:" keeps its
  // colon.
  const Case cases[] = {
      {"导出(&E)…", false, "导出"},   {"&Export…", false, "Export"}, {"E&xit", false, "Exit"},
      {"筛选(&F)：", true, "筛选"},    {"&Filter:", true, "Filter"},  {"Save && go", false, "Save & go"},
      {"Depth:", false, "Depth:"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(plainCaption(row.caption, row.withoutColon), row.expected) << row.caption;
  }
  // withoutMnemonic removes only the "(&F)" and keeps the full-width colon.
  EXPECT_EQ(withoutMnemonic("筛选(&F)："), "筛选：");
}

TEST(ShownTexts, LinesInEachLanguage) {
  RowCounts counts;
  counts.inLibrary = 1'000'000;
  counts.shown = 12'345;
  counts.hidden = 678;
  MiningProgress progress;
  progress.keywords = 1234;
  progress.requests = 1300;
  progress.elapsed = std::chrono::milliseconds(12'340);
  progress.refusals = 12;
  progress.slowedTo = 18.25;
  {
    const InLanguage chinese(i18n::Language::Chinese);
    EXPECT_EQ(statusLine(counts), "词库共 1,000,000 个关键词，显示 12,345 个（否定词隐藏 678 个）");
    // 12,340 ms is shown as 12.3 s and 18.25 as 18.2. "失败 0" appears even with no failures, while
    // the refusal and slowdown parts appear because they are nonzero.
    EXPECT_EQ(progressLine(progress), "关键词 1,234  请求 1,300  失败 0  用时 12.3 秒  拒绝 12  已减速至 18.2 次/秒");
    EXPECT_EQ(windowTitle("kw.db"), "kw.db - Quorvane 词库");
    EXPECT_EQ(negativeWordsNotAdded({"壳", "手机"}), "未添加（已在列表中，或不含可比较的文字）：壳、手机");
  }
  EXPECT_EQ(statusLine(counts), "1,000,000 keywords in the library, 12,345 shown (678 hidden by negative words)");
  counts.loading = true;
  // While loading, the status line begins with the reading text and is followed by the count.
  EXPECT_EQ(statusLine(counts).find("Reading the library…  1,000,000"), 0U);
  EXPECT_EQ(statusLine(std::nullopt), std::string(texts::kNoLibrary.english()));
  // With empty progress, the English line stops after the time, so the refusal and slowdown parts
  // are left out when they are zero.
  EXPECT_EQ(progressLine({}), "keywords 0  requests 0  failed 0  time 0.0 s");
  // A count of 1 takes the singular noun.
  EXPECT_EQ(negativeWordsImported(1), "1 negative word imported");
  // The lowest int64 is grouped without overflow, with the sign kept in front.
  EXPECT_EQ(grouped(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");

  MiningProgress stopped;
  stopped.finished = true;
  stopped.stopped = true;
  // stopped selects the "stopped" text; when only finished is set, the text is "done".
  EXPECT_EQ(miningEnded(stopped), "Mining stopped");
  MiningProgress done;
  done.finished = true;
  EXPECT_EQ(miningEnded(done), "Mining done");
}

TEST(ShownTexts, TheGroupsListStartsWithAllAndItsTotals) {
  const std::vector<GroupRow> groups = {{"手机", 1200, 5'000'000, false}, {"", 3, 7, true}};
  const InLanguage chinese(i18n::Language::Chinese);
  const std::vector<GroupLine> lines = groupLines(groups);
  // A total line is put first, so two groups give three lines.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].name, "全部");
  // 1,200 + 3 = 1,203 keywords and 5,000,000 + 7 = 5,000,007 in total, and this line has no root.
  EXPECT_EQ(lines[0].keywords, "1,203");
  EXPECT_EQ(lines[0].total, "5,000,007");
  EXPECT_EQ(lines[0].root, std::nullopt);
  EXPECT_EQ(lines[1].name, "手机");
  EXPECT_EQ(lines[1].root, "手机");
  // The group with the empty name and a true flag is shown as "未归组", and its root stays "".
  EXPECT_EQ(lines[2].name, "未归组");
  EXPECT_EQ(lines[2].root, "");
}

}  // namespace
}  // namespace quorvane::library_window
