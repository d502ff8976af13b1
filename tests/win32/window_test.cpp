// The main window: its controls, its size and place, the keys it handles.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/win32/win32_support.h"
#include "win32/widget_text.h"

namespace quorvane::testing {
namespace {

// One expected control: its name for the trace, the control, its class (compared ignoring case),
// its client rectangle and its UTF-8 text.
struct ControlRow {
  const char* name;
  const Control& control;
  const wchar_t* className;
  RECT place;  // left, top, right, bottom in the window's client pixels
  const char* text;
};

RECT placeInParent(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  // GetWindowRect gives screen coordinates. Mapping both corners as two points converts them to
  // the parent's client coordinates.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::wstring classOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Where two long texts first differ, for a failure message that fits.
std::string firstDifference(const std::string& got, const std::string& wanted) {
  // With four iterators, mismatch stops at the end of the shorter string, so offset is within both
  // sizes. For example, "abcX" and "abcY" give offset 3 and show "X" for "Y".
  const auto [at, unused] = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
  const auto offset = static_cast<std::size_t>(at - got.begin());
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(wanted.size()) + ", first difference at " +
         std::to_string(offset) + ": \"" + got.substr(offset, 16) + "\" for \"" + wanted.substr(offset, 16) + "\"";
}

LONG_PTR styleOf(const Control& control) { return GetWindowLongPtrW(control.hwnd(), GWL_STYLE); }
LONG_PTR extendedStyleOf(const Control& control) { return GetWindowLongPtrW(control.hwnd(), GWL_EXSTYLE); }

TEST(MainWindow, HasEveryControlWithItsKindPlaceAndText) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  const ControlRow rows[] = {
      {"编辑框_数据", window.编辑框_数据, L"Edit", {10, 15, 104, 39}, "Belmoth"},
      {"按钮1", window.按钮1, L"Button", {114, 11, 184, 40}, "查询"},
      {"按钮2", window.按钮2, L"Button", {192, 10, 262, 39}, "关于"},
      {"编辑框2", window.编辑框2, L"Edit", {10, 49, 266, 297}, ""},
      {"按钮3", window.按钮3, L"Button", {16, 312, 86, 341}, "长尾关键词"},
      {"按钮5", window.按钮5, L"Button", {102, 312, 172, 341}, "停止获取"},
      {"按钮4", window.按钮4, L"Button", {192, 312, 262, 341}, "保存数据"},
      {"标签1", window.标签1, L"Static", {8, 353, 280, 369}, ""},
      {"编辑框1", window.编辑框1, L"Edit", {440, 96, 528, 160}, ""},
      {"超级列表框1", window.超级列表框1, WC_LISTVIEWW, {520, 248, 620, 348}, ""},
  };
  // One font for every control: the system's GUI font (checked below).
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(window.按钮1.hwnd(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    const HWND hwnd = row.control.hwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetParent(hwnd), window.hwnd());
    EXPECT_EQ(_wcsicmp(classOf(hwnd).c_str(), row.className), 0);
    const RECT place = placeInParent(hwnd);
    EXPECT_EQ(place.left, row.place.left);
    EXPECT_EQ(place.top, row.place.top);
    EXPECT_EQ(place.right, row.place.right);
    EXPECT_EQ(place.bottom, row.place.bottom);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindowEnabled(hwnd));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), font);
    // The list view's window text is not compared.
    if (row.control.hwnd() != window.超级列表框1.hwnd()) {
      EXPECT_EQ(windowText(hwnd), row.text);
    }
    const bool tabStop = (styleOf(row.control) & WS_TABSTOP) != 0;
    // Every control except the label takes the tab key.
    EXPECT_EQ(tabStop, std::string_view(row.name) != "标签1");
    if (classOf(hwnd) == L"Button") {
      // Never a default button: Enter starts nothing.
      EXPECT_EQ(styleOf(row.control) & BS_TYPEMASK, BS_PUSHBUTTON);
    }
    if (classOf(hwnd) == L"Edit") {
      EXPECT_NE(extendedStyleOf(row.control) & WS_EX_CLIENTEDGE, 0);
      // The limit must be at least 0x7FFFFFFE, far above an edit control's default of 30,000
      // characters.
      EXPECT_GE(static_cast<unsigned long>(SendMessageW(hwnd, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEul);
    }
  }

  // A single-line field that scrolls sideways.
  EXPECT_EQ(styleOf(window.编辑框_数据) & (ES_MULTILINE | ES_AUTOHSCROLL), ES_AUTOHSCROLL);
  // The results box takes Enter as a new line and scrolls vertically. It has no horizontal
  // scrolling, so long lines wrap.
  EXPECT_EQ(styleOf(window.编辑框2) & (ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL),
            ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL);
  // The scratch box lies out of sight and does not wrap: it takes any answer
  // in linear time.
  EXPECT_EQ(styleOf(window.编辑框1) & (ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL),
            ES_MULTILINE | ES_AUTOHSCROLL);
  // SS_NOTIFY lets the label report the clicks the web link test sends it.
  EXPECT_EQ(styleOf(window.标签1) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
  EXPECT_NE(styleOf(window.标签1) & SS_NOTIFY, 0);
  EXPECT_EQ(extendedStyleOf(window.标签1) & WS_EX_CLIENTEDGE, 0);

  const HWND list = window.超级列表框1.hwnd();
  // Report view with single selection and visible headers; no label editing and no sorting.
  EXPECT_EQ(styleOf(window.超级列表框1) & (LVS_TYPEMASK | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | LVS_EDITLABELS |
                                         LVS_SORTASCENDING | LVS_SORTDESCENDING),
            LVS_REPORT | LVS_SINGLESEL);
  EXPECT_NE(extendedStyleOf(window.超级列表框1) & WS_EX_CLIENTEDGE, 0);
  const LRESULT listExtended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(listExtended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES), 0);
  const char* headers[] = {"序号", "关键词"};
  for (int column = 0; column < 2; ++column) {
    SCOPED_TRACE(headers[column]);
    wchar_t caption[32] = {};
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    header.pszText = caption;
    header.cchTextMax = 32;
    // LVM_GETCOLUMNW returns zero on failure, and then the column's checks stop.
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(utf8ToWide(headers[column]), caption);
    EXPECT_EQ(header.cx, 50);
    EXPECT_EQ(header.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  // The list starts empty.
  EXPECT_EQ(window.rowCount(), 0);
}

// Long lines go into the multi-line boxes in pieces, so that no box has to
// wrap or measure a huge line; the commands read back exactly what they
// wrote, and a line of keyword length goes in whole.
TEST(MainWindow, BoxesGiveBackLongLinesAsTheCommandsWroteThem) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  std::string longWord;
  // 50,000 repetitions of two characters give a word of 100,000 characters.
  for (int i = 0; i < 50'000; ++i) longWord += "长尾";
  struct TextCase {
    const char* name;
    std::string text;  // UTF-8
  };
  const TextCase cases[] = {
      {"a word of 100,000 characters", longWord + "\r\n"},
      {"long lines among short ones, raw CR and LF inside", "a\r\n" + std::string(5000, 'x') + "\r" +
                                                               std::string(300, 'y') + "\n" + std::string(9000, 'z') +
                                                               "\r\n\r\nb\r\n"},
      {"a CR LF just where a piece would end", std::string(256, 'p') + "\r\n" + std::string(4096, 'q') + "\r\n"},
      {"no line end after a long line", std::string(10'000, 'w')},
  };
  // The scratch box is only set; the results box is also appended to, as the commands do.
  for (const EditBox box : {EditBox::Scratch, EditBox::Results}) {
    for (const TextCase& row : cases) {
      SCOPED_TRACE(row.name);
      window.setBoxText(box, gbk(row.text));
      // The read-back is converted from GBK to UTF-8 and must equal the input exactly, line ends
      // included.
      const std::string set = utf8(window.boxText(box));
      EXPECT_TRUE(set == row.text) << firstDifference(set, row.text);
      // The commands append to the results box alone.
      if (box != EditBox::Results) continue;
      window.appendToBox(box, gbk(row.text));
      const std::string appended = utf8(window.boxText(box));
      EXPECT_TRUE(appended == row.text + row.text) << firstDifference(appended, row.text + row.text);
    }
  }

  // The results box shows the long word in pieces, and a line of 256
  // characters as it is: it wraps it as any other.
  window.setBoxText(EditBox::Results, gbk(longWord));
  // The control's own text holds "\r\r\n" breaks between the pieces. The first loop shows that
  // boxText gives the text back without them.
  EXPECT_NE(window.编辑框2.text().find(L"\r\r\n"), std::wstring::npos);
  const std::string ordinary = std::string(100, 'o') + "\r\n" + std::string(256, 'l');
  window.setBoxText(EditBox::Results, ordinary);
  // A 256-character line gets no such break.
  EXPECT_EQ(window.编辑框2.text(), utf8ToWide(ordinary));
}

TEST(MainWindow, IsFixedAtItsOuterSizeCentredWithoutMaximiseButton) {
  WindowFixture fixture;
  const HWND hwnd = fixture.window->hwnd();
  EXPECT_EQ(windowText(hwnd), "Quorvane");
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(outer.right - outer.left, 277);
  EXPECT_EQ(outer.bottom - outer.top, 413);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Comparing doubled sums avoids halving. A difference of at most 1 keeps the centres within half
  // a pixel of each other.
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1);

  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_NE(style & WS_CAPTION, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  // No maximise box and no sizing frame, so the size is fixed.
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);

  // The system's GUI font: the face it uses for its own messages.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(fixture.window->按钮1.hwnd(), WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(metrics.lfMessageFont.lfFaceName));
}

TEST(MainWindow, EscClosesTheWindowFromEveryControl) {
  const char* names[] = {"编辑框_数据", "按钮1", "按钮2", "编辑框2", "按钮3", "按钮5", "按钮4", "编辑框1", "超级列表框1"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    // A fresh fixture for each control, because Esc destroys the window.
    WindowFixture fixture;
    TestWindow& window = *fixture.window;
    const Control* controls[] = {&window.编辑框_数据, &window.按钮1, &window.按钮2, &window.编辑框2, &window.按钮3,
                                 &window.按钮5,       &window.按钮4, &window.编辑框1, &window.超级列表框1};
    const HWND control = controls[i]->hwnd();
    const HWND main = window.hwnd();
    SetFocus(control);
    ASSERT_EQ(GetFocus(), control);
    // pressKey dispatches through the window's own loop, so dialog keys such as Esc are handled as
    // for a real press.
    pressKey(window, control, VK_ESCAPE);
    EXPECT_TRUE(window.closing());
    // The window must be destroyed, not just hidden.
    EXPECT_FALSE(IsWindow(main));
  }
}

TEST(MainWindow, EnterStartsNoCommand) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  for (const Control* control : {static_cast<const Control*>(&window.编辑框_数据), static_cast<const Control*>(&window.按钮1)}) {
    SetFocus(control->hwnd());
    pressKey(window, control->hwnd(), VK_RETURN);
  }
  // A 50 ms wait gives any command started by Enter time to reach the service.
  ASSERT_TRUE(window.pumpDelay(50));
  EXPECT_TRUE(fixture.service.wordRequests().empty());
  EXPECT_FALSE(window.closing());
}

TEST(MainWindow, EnterInTheResultsBoxInsertsALine) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  window.setBoxText(EditBox::Results, "ab");
  SetFocus(window.编辑框2.hwnd());
  // The caret sits between "a" and "b".
  SendMessageW(window.编辑框2.hwnd(), EM_SETSEL, 1, 1);
  pressKey(window, window.编辑框2.hwnd(), VK_RETURN);
  EXPECT_EQ(fixture.results(), "a\r\nb");
}

TEST(MainWindow, TabVisitsEveryControlButTheLabel) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  // Starting from 编辑框_数据, the tab order wraps back to it and skips the label.
  const HWND order[] = {window.按钮1.hwnd(), window.按钮2.hwnd(), window.编辑框2.hwnd(), window.按钮3.hwnd(),
                        window.按钮5.hwnd(), window.按钮4.hwnd(), window.编辑框1.hwnd(), window.超级列表框1.hwnd(),
                        window.编辑框_数据.hwnd()};
  SetFocus(window.编辑框_数据.hwnd());
  for (HWND expected : order) {
    // Each Tab goes to whichever control has the focus now.
    pressKey(window, GetFocus(), VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

TEST(Waits, PumpDelayLastsItsTimeAndRunsWhatArrivesNested) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  // A click that arrives during the wait runs its command there and then.
  PostMessageW(window.按钮5.hwnd(), BM_CLICK, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(window.pumpDelay(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(fixture.messages.count("查询完毕"), 1);
  // A zero-length wait still returns true when no quit is queued.
  EXPECT_TRUE(window.pumpDelay(0));
  EXPECT_TRUE(window.processEvents());
}

TEST(Waits, QuitSeenInAWaitStaysQueuedAndReportsClosing) {
  WindowFixture fixture;
  PostQuitMessage(3);
  // The quit stays queued, so processEvents sees it too. The test then removes it and checks its
  // exit code, 3.
  EXPECT_FALSE(fixture.window->pumpDelay(50));
  EXPECT_FALSE(fixture.window->processEvents());
  MSG quit;
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 3u);
}

}  // namespace
}  // namespace quorvane::testing
