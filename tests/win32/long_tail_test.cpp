// The long-tail run, Stop and row activation through the real window, against
// a keyword service on 127.0.0.1. Every keyword K is recommended "K甲" and "K乙".

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "tests/win32/win32_support.h"

namespace quorvane::testing {
namespace {

// A list of the given keywords, built as a Query builds it.
void listKeywords(TestWindow& window, std::string_view lines) {
  // Builds the table straight from the results box, so no request reaches the service before the
  // test starts.
  window.setBoxText(EditBox::Results, lines);
  ASSERT_TRUE(buildKeywordTable(window.program()));
}

// The centre of a row's first cell, in the list's client pixels: without
// full-row selection only that cell takes the row's clicks.
LPARAM rowCentre(const ListViewCtrl& list, int row) {
  RECT bounds{};
  // LVM_GETITEMRECT reads the part to measure from `left`; LVIR_LABEL asks for the first cell's
  // label. A label spanning 10 to 90 across and 20 to 36 down gives the point (50, 28).
  bounds.left = LVIR_LABEL;
  SendMessageW(list.hwnd(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
  return MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
}

TEST(LongTail, FetchesEveryRowInOrderAndEndsOnce) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  // Three rows: the run is expected to ask for a, b and c in order, append K甲 and K乙 after each,
  // leave the cursor at 3 and select the last row.
  listKeywords(window, "a\r\nb\r\nc\r\n");

  click(window.按钮3);

  EXPECT_EQ(fixture.service.wordRequests(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fixture.results(), "a\r\nb\r\nc\r\na甲\r\na乙\r\nb甲\r\nb乙\r\nc甲\r\nc乙\r\n");
  EXPECT_EQ(fixture.messages.texts(), std::vector<std::string>{"查询完毕"});
  EXPECT_EQ(fixture.messages.captions(), std::vector<std::string>{"提示"});
  EXPECT_TRUE(fixture.messages.allProgramModal());
  EXPECT_EQ(window.program().crawlCursor, 3);
  EXPECT_EQ(window.selectedRow(), 2);
  // Selected and focused, without scrolling the list.
  EXPECT_EQ(SendMessageW(window.超级列表框1.hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
}

TEST(LongTail, SelectingARowDoesNotScrollTheList) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  std::string lines;
  for (int i = 0; i < 50; ++i) lines.append("w").append(std::to_string(i)).append("\r\n");
  listKeywords(window, lines);
  window.selectRow(40);
  EXPECT_EQ(window.selectedRow(), 40);
  EXPECT_EQ(SendMessageW(window.超级列表框1.hwnd(), LVM_GETTOPINDEX, 0, 0), 0);
  // A row that does not exist leaves the selection as it was.
  window.selectRow(50);
  EXPECT_EQ(window.selectedRow(), 40);
}

TEST(LongTail, CursorCarriesOverToTheNextQuerysList) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  listKeywords(window, "a\r\nb\r\nc\r\n");
  click(window.按钮3);
  // The first run left the cursor at 3, so on the five-row list only rows 3 and 4, y and z, are
  // fetched.
  listKeywords(window, "v\r\nw\r\nx\r\ny\r\nz\r\n");

  click(window.按钮3);

  const std::vector<std::string> requests = fixture.service.wordRequests();
  EXPECT_EQ(std::vector<std::string>(requests.begin() + 3, requests.end()), (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(window.program().crawlCursor, 5);
  EXPECT_EQ(fixture.messages.count("查询完毕"), 2);
}

TEST(LongTail, EmptyListFetchesTheEmptyKeywordAndEnds) {
  WindowFixture fixture;
  // With no rows the run still asks once, with the empty keyword, and moves the cursor to 1.
  click(fixture.window->按钮3);
  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{""});
  EXPECT_EQ(fixture.results(), "甲\r\n乙\r\n");
  EXPECT_EQ(fixture.messages.count("查询完毕"), 1);
  EXPECT_EQ(fixture.window->program().crawlCursor, 1);
}

TEST(LongTail, StopWhileIdleShowsTheMessageAndFetchesNothing) {
  WindowFixture fixture;
  listKeywords(*fixture.window, "a\r\nb\r\n");
  click(fixture.window->按钮5);
  EXPECT_EQ(fixture.messages.count("查询完毕"), 1);
  EXPECT_TRUE(fixture.service.wordRequests().empty());
  // The cursor is expected at 2, the row count, though nothing was fetched.
  EXPECT_EQ(fixture.window->program().crawlCursor, 2);
}

TEST(LongTail, StopDuringAFetchEndsTheRunAfterThatFetch) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  listKeywords(window, "a\r\nb\r\nc\r\n");
  // Lands in the first row's 100 ms wait.
  const auto stop = clickWhen(window.按钮5, [&] { return fixture.service.wordRequests().size() == 1; });
  click(window.按钮3);

  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{"a"});
  EXPECT_EQ(fixture.results(), "a\r\nb\r\nc\r\na甲\r\na乙\r\n");
  // One message from Stop, one from the run it ended.
  EXPECT_EQ(fixture.messages.count("查询完毕"), 2);
  EXPECT_TRUE(fixture.messages.allProgramModal());
  // The expected cursor, 4, is one more than the three rows.
  EXPECT_EQ(window.program().crawlCursor, 4);
}

TEST(LongTail, NestedRunSharesTheCursor) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  listKeywords(window, "a\r\nb\r\nc\r\nd\r\n");
  // The second click comes once the outer run's first request has arrived. The expected requests
  // show a fetched twice and b, c and d once each, with both runs moving one cursor to 5.
  const auto nested = clickWhen(window.按钮3, [&] { return fixture.service.wordRequests().size() == 1; });
  click(window.按钮3);

  EXPECT_EQ(fixture.service.wordRequests(), (std::vector<std::string>{"a", "a", "b", "c", "d"}));
  EXPECT_EQ(fixture.messages.count("查询完毕"), 2);
  EXPECT_EQ(window.program().crawlCursor, 5);
}

TEST(LongTail, DoubleClickOnARowFetchesItAndLeavesTheCursorAlone) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  listKeywords(window, "a\r\nb\r\nc\r\n");
  const HWND list = window.超级列表框1.hwnd();
  const LPARAM row = rowCentre(window.超级列表框1, 1);
  // The full message sequence of a real double-click on row 1. Posted messages return at once, so
  // waitUntil runs the loop until the fetch shows in the results.
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, row);
  PostMessageW(list, WM_LBUTTONUP, 0, row);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, row);
  PostMessageW(list, WM_LBUTTONUP, 0, row);
  ASSERT_TRUE(waitUntil(window, [&] { return fixture.results().find("b甲") != std::string::npos; }));

  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{"b"});
  EXPECT_EQ(fixture.results(), "a\r\nb\r\nc\r\nb甲\r\nb乙\r\n");
  // A row fetch is expected to leave the cursor where it was and show no message.
  EXPECT_EQ(window.program().crawlCursor, 0);
  EXPECT_TRUE(fixture.messages.texts().empty());
}

TEST(LongTail, EnterOnTheSelectedRowFetchesIt) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  listKeywords(window, "a\r\nb\r\n");
  SetFocus(window.超级列表框1.hwnd());
  window.selectRow(0);
  pressKey(window, window.超级列表框1.hwnd(), VK_RETURN);
  ASSERT_TRUE(waitUntil(window, [&] { return fixture.results().find("a甲") != std::string::npos; }));
  EXPECT_EQ(fixture.service.wordRequests(), std::vector<std::string>{"a"});
  // Enter fetched the row and was not taken as a close of the window.
  EXPECT_FALSE(window.closing());
}

}  // namespace
}  // namespace quorvane::testing
