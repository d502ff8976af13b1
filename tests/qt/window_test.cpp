// The main window: its controls, its size and place, Esc and Enter.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "qt/event_wait.h"
#include "tests/qt/gui_support.h"

namespace quorvane::testing {
namespace {

// One expected control: its object name, the class it must inherit, its geometry in window
// coordinates and its starting text, which is checked only for buttons, line edits and plain text
// edits.
struct ControlRow {
  const char* name;
  const char* kind;
  QRect place;
  QString text;
};

TEST(MainWindow, HasEveryControlWithItsKindPlaceAndText) {
  WindowFixture fixture;
  MainWindow& window = *fixture.window;
  const ControlRow rows[] = {
      {"编辑框_数据", "QLineEdit", {10, 15, 94, 24}, "Belmoth"},
      {"按钮1", "QPushButton", {114, 11, 70, 29}, "查询"},
      {"按钮2", "QPushButton", {192, 10, 70, 29}, "关于"},
      {"编辑框2", "QPlainTextEdit", {10, 49, 256, 248}, ""},
      {"按钮3", "QPushButton", {16, 312, 70, 29}, "长尾关键词"},
      {"按钮5", "QPushButton", {102, 312, 70, 29}, "停止获取"},
      {"按钮4", "QPushButton", {192, 312, 70, 29}, "保存数据"},
      {"标签1", "QLabel", {8, 353, 272, 16}, ""},
      {"编辑框1", "QPlainTextEdit", {440, 96, 88, 64}, ""},
      {"超级列表框1", "QTreeWidget", {520, 248, 100, 100}, ""},
  };
  // Each row is found by object name, so a renamed or missing control stops the test at the
  // ASSERT_NE below.
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto* control = window.findChild<QWidget*>(QString::fromUtf8(row.name));
    ASSERT_NE(control, nullptr);
    // The parent must be the window itself, so that the expected rectangles are in the window's
    // own coordinates; a control inside another widget fails here even at the right place.
    EXPECT_EQ(control->parentWidget(), &window);
    EXPECT_TRUE(control->inherits(row.kind));
    EXPECT_EQ(control->geometry(), row.place);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(control->isEnabled());
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), row.text);
      // No button may be default or auto-default, so Enter pressed in the window presses no button
      // (EnterStartsNoCommand checks the effect).
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      EXPECT_EQ(edit->text(), row.text);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
      EXPECT_EQ(box->toPlainText(), row.text);
    }
    // focusPolicy is a set of flags, so Tab focus is tested by mask; StrongFocus also passes. Only
    // the label 标签1 must refuse it.
    const bool tabStop = (control->focusPolicy() & Qt::TabFocus) != 0;
    EXPECT_EQ(tabStop, std::string_view(row.name) != "标签1");
  }

  EXPECT_EQ(window.编辑框2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(window.编辑框2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(window.编辑框2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(window.编辑框1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The check is against the int maximum, not QLineEdit's default limit of 32767, so the box must
  // have been opened up to any length.
  EXPECT_EQ(window.编辑框_数据->maxLength(), std::numeric_limits<int>::max());

  // The list starts empty with two headed columns of width 50; with no edit triggers and sorting
  // off, rows can't be edited in place and keep the order they were added in.
  QTreeWidget* list = window.超级列表框1;
  EXPECT_EQ(list->headerItem()->text(0), "序号");
  EXPECT_EQ(list->headerItem()->text(1), "关键词");
  EXPECT_EQ(list->columnWidth(0), 50);
  EXPECT_EQ(list->columnWidth(1), 50);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST(MainWindow, IsFixedAtItsOuterSizeWithoutMaximiseButton) {
  WindowFixture fixture;
  MainWindow& window = *fixture.window;
  EXPECT_EQ(window.windowTitle(), "Quorvane");
  // frameGeometry includes the title bar and borders, so 277×413 is the outer size; equal minimum
  // and maximum sizes fix the window at it.
  EXPECT_EQ(window.frameGeometry().size(), QSize(277, 413));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.windowIcon().isNull());
}

TEST(MainWindow, EscClosesTheWindowFromEveryControl) {
  // Every control from the table except 标签1, which takes no focus.
  const char* names[] = {"编辑框_数据", "按钮1", "按钮2", "编辑框2", "按钮3", "按钮5", "按钮4", "编辑框1", "超级列表框1"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // A fresh window for each control, since the previous pass closed its own.
    WindowFixture fixture;
    auto* control = fixture.window->findChild<QWidget*>(QString::fromUtf8(name));
    ASSERT_NE(control, nullptr);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(fixture.window->isVisible());
    EXPECT_TRUE(fixture.window->closing());
  }
}

TEST(MainWindow, ScratchBoxShowsItsTextOnceFocusedAndKeepsWhatIsTyped) {
  WindowFixture fixture;
  ScratchBox* box = fixture.window->编辑框1;
  // The stored command text keeps its raw bytes and its CR LF pair exactly as written.
  box->setCommandText("{\"word\":\"\xD6\xD0\",\"total\"\r\nx");
  EXPECT_EQ(box->commandText(), "{\"word\":\"\xD6\xD0\",\"total\"\r\nx");
  // setFocus only delivers a focus-in event inside the active window, so the test waits for
  // activation before focusing the box.
  fixture.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window.get()));
  box->setFocus();
  // Once focused, the box shows the converted text, with CR LF shown as a single line feed.
  EXPECT_EQ(box->toPlainText(), QStringLiteral("{\"word\":\"中\",\"total\"\nx"));
  QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(box, "y");
  // Typing appends to the stored bytes, with the CR LF pair and the raw bytes of the earlier text
  // still as they were.
  EXPECT_EQ(box->commandText(), "{\"word\":\"\xD6\xD0\",\"total\"\r\nxy");
}

TEST(MainWindow, ScratchBoxWrittenWhileFocusedShowsAndKeepsWhatIsTypedNext) {
  WindowFixture fixture;
  ScratchBox* box = fixture.window->编辑框1;
  fixture.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window.get()));
  box->setFocus();
  ASSERT_TRUE(box->hasFocus());
  // Written while the box already has focus, the new text must show at once rather than on the
  // next focus-in.
  fixture.window->setBoxText(EditBox::Scratch, "answer");
  EXPECT_EQ(box->toPlainText(), QStringLiteral("answer"));
  QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(box, "z");
  EXPECT_EQ(fixture.window->boxText(EditBox::Scratch), "answerz");
}

TEST(MainWindow, EnterStartsNoCommand) {
  WindowFixture fixture;
  // Both Return and the keypad Enter are pressed in the line edit and on 按钮1.
  for (QWidget* control : std::initializer_list<QWidget*>{fixture.window->编辑框_数据, fixture.window->按钮1}) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Enter);
  }
  // The wait lets any queued request run before checking that the service saw none and the window
  // stays open.
  QTest::qWait(50);
  EXPECT_TRUE(fixture.service.wordRequests().empty());
  EXPECT_TRUE(fixture.window->isVisible());
}

}  // namespace
}  // namespace quorvane::testing
