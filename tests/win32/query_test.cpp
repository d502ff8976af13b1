// The Query command through the real window, against a keyword service on
// 127.0.0.1: recommended words, search volumes, the keyword table and list.

#include <gtest/gtest.h>

#include "commands/commands.h"
#include "tests/support/command_cases.h"
#include "tests/win32/win32_support.h"
#include "win32/widget_text.h"

namespace quorvane::testing {
namespace {

const std::string kToday = "当前关键词今日搜索量  ";
const std::string kTotal = "总搜索量  ";

TEST(Query, FillsResultsCaptionFileAndList) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  window.编辑框_数据.setText(L"中文");

  click(window.按钮1);

  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{"中文"});
  // Two volume requests, each with the keyword read afresh.
  EXPECT_EQ(fixture.service.volumeRequests(), (std::vector<std::string>{"中文", "中文"}));
  EXPECT_EQ(fixture.results(), "中文甲\r\n中文乙\r\n");
  // The edit control holds its lines with CR LF as they are.
  EXPECT_EQ(window.编辑框2.text(), L"中文甲\r\n中文乙\r\n");
  EXPECT_EQ(windowText(window.标签1.hwnd()), kToday + "12" + kTotal + "345");
  // a.txt holds the results box's GBK bytes exactly.
  EXPECT_EQ(fixture.fileBytes("a.txt"), "\xD6\xD0\xCE\xC4\xBC\xD7\r\n\xD6\xD0\xCE\xC4\xD2\xD2\r\n");
  EXPECT_EQ(fixture.listRows(), (std::vector<std::string>{"1 中文甲", "2 中文乙"}));
  EXPECT_EQ(window.selectedRow(), -1);
  EXPECT_EQ(window.program().crawlCursor, 0);
  EXPECT_TRUE(fixture.messages.texts().empty());
}

TEST(Query, AnswerWithoutWordsEmptiesTheResults) {
  for (const WordAnswerCase& row : wordAnswerCases()) {
    SCOPED_TRACE(row.name);
    WindowFixture fixture;
    fixture.window->setBoxText(EditBox::Results, "old");
    fixture.service.setWordsBody([&](const std::string&, int) { return row.body; });
    click(fixture.window->按钮1);
    EXPECT_EQ(fixture.results(), row.results);
  }
}

TEST(Query, EmptySeedStillAsks) {
  WindowFixture fixture;
  fixture.window->编辑框_数据.setText(L"");
  click(fixture.window->按钮1);
  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{""});
}

TEST(Query, CaptionTakesTheFiguresBetweenTheirMarkers) {
  for (const CaptionCase& row : captionCases()) {
    SCOPED_TRACE(row.name);
    WindowFixture fixture;
    fixture.service.setVolumeBody([&](int) { return row.answer; });
    click(fixture.window->按钮1);
    EXPECT_EQ(windowText(fixture.window->标签1.hwnd()), row.caption);
    EXPECT_EQ(fixture.service.volumeRequests().size(), 2u);
  }
}

TEST(Query, TodayAndTotalComeFromSeparateAnswers) {
  WindowFixture fixture;
  fixture.service.setVolumeBody([](int number) {
    return number == 1 ? std::string(R"({"biznum":"1","totalnum":"2"},"success":"")")
                       : std::string(R"({"biznum":"3","totalnum":"4"},"success":"")");
  });
  click(fixture.window->按钮1);
  EXPECT_EQ(windowText(fixture.window->标签1.hwnd()), kToday + "1" + kTotal + "4");
}

TEST(Query, SecondClickDuringTheWaitRunsANestedQuery) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  fixture.service.setWordsBody([](const std::string&, int number) {
    return wordsAnswer({number == 1 ? "first" : "second"});
  });
  // The nested click lands in the first Query's 100 ms wait after its answer.
  const auto nested = clickWhen(window.按钮1, [&] { return fixture.service.wordRequests().size() == 1; });
  click(window.按钮1);

  EXPECT_EQ(fixture.service.wordRequests().size(), 2u);
  EXPECT_EQ(fixture.service.volumeRequests().size(), 4u);
  // The first Query went on with what the scratch box held after the nested
  // one: the second answer.
  EXPECT_EQ(fixture.results(), "second\r\n");
  EXPECT_EQ(fixture.listRows(), std::vector<std::string>{"1 second"});
}

TEST(Query, RawLineEndsInsideWordsKeepTheirBytes) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  window.编辑框_数据.setText(L"seed");
  fixture.service.setWords([](const std::string& keyword) {
    return keyword == "seed" ? std::vector<std::string>{"A\rB", "C\nD", "E"} : std::vector<std::string>{"F"};
  });
  click(window.按钮1);

  // Shown as symbols, not as line breaks of their own.
  EXPECT_EQ(window.编辑框2.text(), L"A\u240DB\r\nC\u240AD\r\nE\r\n");
  EXPECT_EQ(fixture.fileBytes("a.txt"), "A\rB\r\nC\nD\r\nE\r\n");
  // The line rules of a.txt keep a CR inside a line; an LF ends one.
  EXPECT_EQ(fixture.listRows(), (std::vector<std::string>{"1 A\rB", "2 C", "3 D", "4 E"}));
  EXPECT_EQ(window.超级列表框1.cellText(0, 1), L"A\u240DB");

  // The long-tail fetch of the first row sends the keyword with its CR.
  window.selectRow(0);
  ASSERT_TRUE(fetchItemWords(window.program()));
  EXPECT_EQ(fixture.service.wordRequests(), (std::vector<std::string>{"seed", "A\rB"}));

  click(window.按钮4);
  EXPECT_EQ(fixture.fileBytes("b.txt"), "A\rB\r\nC\nD\r\nE\r\nF\r\n");
}

// Each in a child process that must end in time: a box that has to wrap a
// line of the answer costs time that grows with the square of its length,
// and froze the window for minutes.
TEST(Query, LargeAnswersFillTheBoxesFilesAndListWithoutFreezing) {
  // A Wine child starts in a second or so, and these Queries take a few
  // more; a frozen one takes many minutes.
  constexpr int kChildTimeoutMs = 60'000;
  for (const char* scenario : {"answer-of-words", "answer-of-a-long-word"}) {
    SCOPED_TRACE(scenario);
    const ChildRun result = runChildProgram(scenario, kChildTimeoutMs);
    EXPECT_EQ(result.exitCode, 0);
    for (const char* fact : {"scratchBox", "resultsBox", "scratchFile", "list", "resultFile"}) {
      EXPECT_EQ(result.facts.count(fact) ? result.facts.at(fact) : 0, 1) << fact;
    }
  }
}

TEST(Query, ChineseKeywordWorksWhateverTheSystemCodePage) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  // 搜索 and a character outside GBK, which is sent as '?'.
  window.编辑框_数据.setText(L"搜索\u0E01");
  click(window.按钮1);
  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{"搜索?"});
  EXPECT_EQ(fixture.results(), "搜索?甲\r\n搜索?乙\r\n");
}

}  // namespace
}  // namespace quorvane::testing
