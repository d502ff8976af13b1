// The Query command end to end against a keyword service on 127.0.0.1:
// recommended words, search volumes, and the keyword table and list.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "tests/qt/gui_support.h"
#include "tests/support/command_cases.h"

namespace quorvane::testing {
namespace {

const QString kToday = QStringLiteral("当前关键词今日搜索量  ");
const QString kTotal = QStringLiteral("总搜索量  ");

TEST(Query, FillsResultsCaptionFileAndList) {
  WindowFixture fixture;
  MainWindow& window = *fixture.window;
  window.编辑框_数据->setText(QStringLiteral("中文"));

  QTest::mouseClick(window.按钮1, Qt::LeftButton);

  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{"中文"});
  // Two volume requests, each with the keyword read afresh.
  EXPECT_EQ(fixture.service.volumeRequests(), (std::vector<std::string>{"中文", "中文"}));
  EXPECT_EQ(fixture.results(), "中文甲\r\n中文乙\r\n");
  EXPECT_EQ(window.标签1->text(), kToday + "12" + kTotal + "345");
  // a.txt holds the results box's GBK bytes exactly.
  EXPECT_EQ(fixture.fileBytes("a.txt"), QByteArray("\xD6\xD0\xCE\xC4\xBC\xD7\r\n\xD6\xD0\xCE\xC4\xD2\xD2\r\n"));
  EXPECT_EQ(fixture.listRows(), (QStringList{"1 中文甲", "2 中文乙"}));
  EXPECT_TRUE(window.超级列表框1->selectedItems().isEmpty());
  EXPECT_EQ(window.program().crawlCursor, 0);
}

TEST(Query, AnswerWithoutWordsEmptiesTheResults) {
  for (const WordAnswerCase& row : wordAnswerCases()) {
    SCOPED_TRACE(row.name);
    WindowFixture fixture;
    fixture.window->编辑框2->setPlainText("old");
    fixture.service.setWordsBody([&](const std::string&, int) { return row.body; });
    QTest::mouseClick(fixture.window->按钮1, Qt::LeftButton);
    EXPECT_EQ(fixture.results(), row.results);
  }
}

TEST(Query, EmptySeedStillAsks) {
  WindowFixture fixture;
  fixture.window->编辑框_数据->clear();
  QTest::mouseClick(fixture.window->按钮1, Qt::LeftButton);
  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{""});
}

TEST(Query, CaptionTakesTheFiguresBetweenTheirMarkers) {
  for (const CaptionCase& row : captionCases()) {
    SCOPED_TRACE(row.name);
    WindowFixture fixture;
    fixture.service.setVolumeBody([&](int) { return row.answer; });
    QTest::mouseClick(fixture.window->按钮1, Qt::LeftButton);
    EXPECT_EQ(fixture.window->标签1->text(), QString::fromStdString(row.caption));
    EXPECT_EQ(fixture.service.volumeRequests().size(), 2u);
  }
}

TEST(Query, TodayAndTotalComeFromSeparateAnswers) {
  WindowFixture fixture;
  fixture.service.setVolumeBody([](int number) {
    return number == 1 ? std::string(R"({"biznum":"1","totalnum":"2"},"success":"")")
                       : std::string(R"({"biznum":"3","totalnum":"4"},"success":"")");
  });
  QTest::mouseClick(fixture.window->按钮1, Qt::LeftButton);
  EXPECT_EQ(fixture.window->标签1->text(), kToday + "1" + kTotal + "4");
}

TEST(Query, SecondClickDuringTheWaitRunsANestedQuery) {
  WindowFixture fixture;
  MainWindow& window = *fixture.window;
  fixture.service.setWordsBody([](const std::string&, int number) {
    return wordsAnswer({number == 1 ? "first" : "second"});
  });
  // The nested click lands in the first Query's 100 ms wait after its answer.
  clickWhen(window.按钮1, [&] { return fixture.service.wordRequests().size() == 1; });
  QTest::mouseClick(window.按钮1, Qt::LeftButton);

  EXPECT_EQ(fixture.service.wordRequests().size(), 2u);
  EXPECT_EQ(fixture.service.volumeRequests().size(), 4u);
  // The first Query went on with what the scratch box held after the nested
  // one: the second answer.
  EXPECT_EQ(fixture.results(), "second\r\n");
  EXPECT_EQ(fixture.listRows(), QStringList{"1 second"});
}

TEST(Query, RawLineEndsInsideWordsKeepTheirBytes) {
  WindowFixture fixture;
  MainWindow& window = *fixture.window;
  window.编辑框_数据->setText("seed");
  fixture.service.setWords([](const std::string& keyword) {
    return keyword == "seed" ? std::vector<std::string>{"A\rB", "C\nD", "E"} : std::vector<std::string>{"F"};
  });
  QTest::mouseClick(window.按钮1, Qt::LeftButton);

  // Shown as symbols, not as line breaks of their own.
  EXPECT_EQ(window.编辑框2->toPlainText(), QStringLiteral("A\u240DB\nC\u240AD\nE\n"));
  EXPECT_EQ(fixture.fileBytes("a.txt"), QByteArray("A\rB\r\nC\nD\r\nE\r\n"));
  // The line rules of a.txt keep a CR inside a line; an LF ends one.
  EXPECT_EQ(fixture.listRows(), (QStringList{"1 A\u240DB", "2 C", "3 D", "4 E"}));

  // The long-tail fetch of the first row sends the keyword with its CR.
  window.selectRow(0);
  ASSERT_TRUE(fetchItemWords(window.program()));
  EXPECT_EQ(fixture.service.wordRequests(), (std::vector<std::string>{"seed", "A\rB"}));

  QTest::mouseClick(window.按钮4, Qt::LeftButton);
  EXPECT_EQ(fixture.fileBytes("b.txt"), QByteArray("A\rB\r\nC\nD\r\nE\r\nF\r\n"));
}

}  // namespace
}  // namespace quorvane::testing
