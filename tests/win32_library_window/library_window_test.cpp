// The library window on Windows: open a real library, filter, sort, choose a
// group, hide a keyword with a negative word and bring it back, mine against
// a keyword service on 127.0.0.1, export what the table shows as CSV and
// XLSX; every control named and reached by Tab; a bad file refused with a
// message, untouched.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "library/roots/root_index.h"
#include "library_window/texts.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/support/keyword_server.h"
#include "tests/support/temp_files.h"
#include "tests/win32/win32_support.h"
#include "win32/library_window/library_program.h"
#include "win32/library_window/library_window.h"
#include "win32/windowing.h"
#include "win32/widget_text.h"

namespace quorvane::testing {
namespace {

namespace texts = library_window::texts;
using library::testing::LibraryBuilder;

// The window with its dialogs answered by the test and no browser.
class TestLibraryWindow : public LibraryWindow {
 public:
  // The window is made with the instance handle of the test executable itself. The config path
  // given here is the one lastLibrary reads back at the end of the drop test.
  explicit TestLibraryWindow(const std::filesystem::path& config) : LibraryWindow(GetModuleHandleW(nullptr), config) {}

  // Each file dialog answers with nextFile and clears it in the same step. A path set by a test
  // therefore serves exactly one dialog, and any later dialog gets nullopt.
  std::optional<std::filesystem::path> askFileToOpen(const std::vector<std::string_view>&) override {
    return std::exchange(nextFile, std::nullopt);
  }
  std::optional<std::filesystem::path> askFileToSave(const std::vector<std::string_view>&,
                                                     const std::vector<std::wstring_view>&) override {
    return std::exchange(nextFile, std::nullopt);
  }
  // Records the path instead of opening anything, so the report step can compare the list with the
  // file it chose.
  void openInBrowser(const std::filesystem::path& file) override { opened.push_back(file); }

  std::optional<std::filesystem::path> nextFile;
  std::vector<std::filesystem::path> opened;
};

// Dispatches the window's messages, as its program's loop does, until `done`
// or the time is up.
bool pumpUntil(LibraryWindow& window, const std::function<bool()>& done, int milliseconds = 10'000) {
  // A steady_clock deadline is not moved by changes to the wall clock, so the wait is always about
  // `milliseconds` long.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // `done` is checked before any wait, so a condition that already holds returns true at once
  // without dispatching anything.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // With no handles this waits only on the thread's queue, for at most 5 ms. The timeout makes
    // `done` be checked again even when no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // preTranslate runs first, as in the program's loop. A message it takes (a shortcut or a
      // dialog key such as Tab) skips translation and dispatch.
      if (window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // False comes only from the deadline. Callers wrap the call in EXPECT or ASSERT, so a timeout is
  // reported as a failure instead of stalling the test.
  return true;
}

std::string listCell(HWND list, int row, int column) {
  wchar_t text[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  // cchTextMax matches the buffer, so a cell longer than 511 characters comes back cut.
  item.cchTextMax = 512;
  // The row goes in wParam and the column in iSubItem. Column 0 is the keyword, which is what
  // keywordColumn reads.
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return wideToUtf8(text);
}

std::string cell(const LibraryWindow& window, int row, int column) { return listCell(window.table.hwnd(), row, column); }

int tableRows(const LibraryWindow& window) {
  // Counts the rows the list view holds. That is the filtered view, not the library's total.
  return static_cast<int>(SendMessageW(window.table.hwnd(), LVM_GETITEMCOUNT, 0, 0));
}

std::vector<std::string> keywordColumn(const LibraryWindow& window) {
  std::vector<std::string> keywords;
  // tableRows is re-read on each pass, so the bound follows the table as it is now.
  for (int row = 0; row < tableRows(window); ++row) keywords.push_back(cell(window, row, 0));
  return keywords;
}

std::string statusText(const LibraryWindow& window, int part = 0) {
  wchar_t text[512] = {};
  // Part 0 is the first pane of the status bar, where these tests find the keyword counts.
  SendMessageW(window.status.hwnd(), SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
  return wideToUtf8(text);
}

void typeInto(const Control& box, std::string_view utf8Text) {
  // Sets the text as typing does: the box tells its parent with EN_CHANGE.
  SetWindowTextW(box.hwnd(), utf8ToWide(utf8Text).c_str());
}

// WM_COMMAND with notification code 0 and no control handle is what a menu item or accelerator
// sends. Because it is sent rather than posted, the handler has run when this returns.
void command(LibraryWindow& window, int id) { SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Builds the LVN_COLUMNCLICK notification the list view itself sends its parent. iItem is -1
// because a header click names no row, and iSubItem carries the Column index.
void clickHeader(LibraryWindow& window, library_window::Column column) {
  NMLISTVIEW click{};
  click.hdr.hwndFrom = window.table.hwnd();
  click.hdr.idFrom = LibraryWindow::kTableId;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = static_cast<int>(column);
  // wParam is the control id, matching hdr.idFrom. The sort is requested before this returns, but
  // the reordered rows may come later, so callers pump.
  SendMessageW(window.hwnd(), WM_NOTIFY, LibraryWindow::kTableId, reinterpret_cast<LPARAM>(&click));
}

// Posts a key press to `control` and dispatches it as the program's loop
// does, shortcuts and dialog keys first.
void pressKeyIn(LibraryWindow& window, HWND control, UINT virtualKey) {
  // The scan code goes in bits 16–23 of lParam and a repeat count of 1 in the low word, as a real
  // keystroke carries.
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  // Posted rather than sent, so the key goes through pumpUntil and therefore through preTranslate,
  // where Tab moves focus and accelerators such as Ctrl+F are found.
  PostMessageW(control, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scan << 16)));
  // Bit 30 (the key was down) and bit 31 (it is being released) mark a key-up.
  PostMessageW(control, WM_KEYUP, virtualKey, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
  (void)pumpUntil(window, [] { return false; }, 50);
}

// Widened because the table's selectRow takes a uint64 row index.
void selectRow(LibraryWindow& window, int row) { window.table.selectRow(static_cast<std::uint64_t>(row)); }

std::vector<std::string> listBoxItems(const Control& list) {
  std::vector<std::string> items;
  const auto count = static_cast<int>(SendMessageW(list.hwnd(), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXTLEN counts characters without the terminator, so one more is allocated for the
    // null that LB_GETTEXT writes.
    std::wstring text(static_cast<std::size_t>(SendMessageW(list.hwnd(), LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    // Then trimmed to the length LB_GETTEXT returns, dropping the null so wideToUtf8 sees only the
    // text.
    text.resize(static_cast<std::size_t>(SendMessageW(list.hwnd(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(wideToUtf8(text));
  }
  return items;
}

// The first field of each line of an export, header first.
std::vector<std::string> csvKeywords(const std::filesystem::path& file) {
  std::vector<std::string> keywords;
  const std::string written = readFile(file);
  // Reads one line per pass. `at = end + 1` steps over the LF, and a last line with no LF ends at
  // the text's size.
  for (std::size_t at = 0; at < written.size();) {
    // find gives npos when no LF is left, and min turns that into the end of the text.
    const std::size_t end = std::min(written.find('\n', at), written.size());
    // A comma counts only when it lies on this line. Otherwise the whole line is the field:
    // "a,b\nc" gives "a", then "c".
    std::string first = written.substr(at, std::min(written.find(',', at), end) - at);
    // A UTF-8 byte order mark at the head of the file would otherwise stay attached to the
    // header's first field.
    if (first.starts_with("\xEF\xBB\xBF")) first.erase(0, 3);
    // A quoted field loses its first and last characters, the quotes. Doubled quotes inside are
    // left as they are.
    if (first.starts_with('"')) first = first.substr(1, first.size() - 2);
    keywords.push_back(first);
    at = end + 1;
  }
  return keywords;
}

// A member of a zip file, found through its central directory and inflated;
// empty when it is missing.
std::string zipMember(const std::string& zip, std::string_view name) {
  // Reads a little-endian 16-bit value. The unsigned char casts keep bytes of 0x80 and above from
  // sign-extending before the shift.
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8); };
  // Joins two 16-bit halves, the low half first.
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // Finds each central directory header by its signature. Its 46 fixed bytes must fit before any
  // field is read.
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos && at + 46 <= zip.size();
       at = zip.find("PK\x01\x02", at + 4)) {
    // The name length is at offset 28 and the name follows at 46. The length check rejects a
    // stored name that merely begins with `name`.
    if (zip.compare(at + 46, u16(at + 28), name) != 0 || u16(at + 28) != name.size()) continue;
    // From the central header: the compression method at 10, the compressed size at 20, the
    // uncompressed size at 24 and the local header's offset at 42.
    const std::uint32_t method = u16(at + 10), packed = u32(at + 20), size = u32(at + 24), local = u32(at + 42);
    // The data follows the local header's 30 fixed bytes plus its own name and extra-field
    // lengths, at 26 and 28. These can differ from the central header's, so they are read from the
    // local header.
    const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    // Method 0 stores the bytes as they are. Every other method is handled as deflate below.
    if (method == 0) return zip.substr(data, size);
    std::string out(size, '\0');
    z_stream stream{};
    // Negative window bits make zlib read raw deflate data with no zlib header, which is how zip
    // members are stored.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
    stream.avail_in = packed;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = size;
    // One Z_FINISH call into a buffer of exactly the uncompressed size. Only a complete stream
    // reaches Z_STREAM_END; any other result gives an empty string.
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
  }
  return {};
}

// The workbook's first sheet, its cells in column A as text, whether written
// inline or as shared strings.
std::vector<std::string> xlsxKeywords(const std::filesystem::path& file) {
  const std::string zip = readFile(file);
  // The shared strings part can be absent when every cell is written inline. Then zipMember
  // returns empty and `shared` stays empty.
  const std::string sharedXml = zipMember(zip, "xl/sharedStrings.xml");
  // Matches a <t> element, with or without attributes, and captures its text. Entities stay
  // escaped.
  const std::regex text("<t(?: [^>]*)?>([^<]*)</t>");
  std::vector<std::string> shared;
  for (auto it = std::sregex_iterator(sharedXml.begin(), sharedXml.end(), text); it != std::sregex_iterator(); ++it) {
    // The order of the <t> matches gives the shared string indexes only while each string item
    // holds a single <t>.
    shared.push_back((*it)[1]);
  }
  const std::string sheet = zipMember(zip, "xl/worksheets/sheet1.xml");
  // An empty sheet means the member was not found or did not inflate. That is reported here, and
  // the caller then gets no keywords.
  EXPECT_FALSE(sheet.empty()) << file;
  // Only column A cells. Group 1 is the cell's attributes, group 2 a <v> value, and group 3 the
  // text of an inline string.
  const std::regex cellA("<c r=\"A[0-9]+\"([^>]*)>(?:<v>([^<]*)</v>|<is><t(?: [^>]*)?>([^<]*)</t></is>)");
  std::vector<std::string> keywords;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cellA); it != std::sregex_iterator(); ++it) {
    // t="s" marks a shared string, whose <v> holds an index into `shared`.
    const bool isShared = (*it)[1].str().find("t=\"s\"") != std::string::npos;
    if (!isShared) {
      keywords.push_back((*it)[2].matched ? (*it)[2].str() : (*it)[3].str());
    } else {
      // stoul throws if the <v> text is not a number.
      const std::size_t index = std::stoul((*it)[2].str());
      // "?" fills the place of an index past the shared strings, so the comparison with the table
      // fails where that row is.
      keywords.push_back(index < shared.size() ? shared[index] : "?");
    }
  }
  return keywords;
}

// A library of known rows: figures for some keywords, one child of another.
struct LibraryFixture {
  LibraryFixture() {
    LibraryBuilder builder(library);
    // Five keywords in this order. The first four get figures below; the one with no figures is
    // what the figures-only step drops.
    const std::int64_t phone = builder.keyword("苹果手机");
    const std::int64_t laptop = builder.keyword("苹果电脑");
    const std::int64_t banana = builder.keyword("香蕉");
    builder.keyword("Apple Watch");
    const std::int64_t case_ = builder.keyword("苹果手机壳");
    // Makes 苹果手机壳 a child of 苹果手机. The table shows that parent in column 1 of its row.
    builder.answer(phone, 0, case_);
    // The last figure is the total shown in column 3. The totals 500, 300, 100 and 50 decide every
    // sort order and the least-total step below.
    builder.volume(phone, "2026-01-01", 40, 500);
    builder.volume(laptop, "2026-01-01", 30, 300);
    builder.volume(banana, "2026-01-01", 10, 100);
    builder.volume(case_, "2026-01-01", 5, 50);
  }

  TempFolder folder;
  std::filesystem::path library = folder / "kw.db";
  std::filesystem::path config = folder / "config";
  // Its texts() and captions() are what the bad-file test checks after a refused open.
  MessageCloser messages;
};

// A window shown over the fixture's library, its rows read.
std::unique_ptr<TestLibraryWindow> openWindow(LibraryFixture& fixture) {
  auto window = std::make_unique<TestLibraryWindow>(fixture.config);
  window->show();
  EXPECT_TRUE(window->openLibrary(fixture.library));
  // Waits for all five rows and for loading to end, so each test starts from a settled table. A
  // timeout is recorded, but the window is still returned.
  EXPECT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 5 && !window->rows()->counts().loading; }));
  return window;
}

TEST(LibraryWindow, ShowsFiltersAndSortsTheLibrarysKeywords) {
  LibraryFixture fixture;
  auto window = openWindow(fixture);
  // The title is the library's file name, then the program name.
  EXPECT_EQ(windowText(window->hwnd()), "kw.db - " + std::string(texts::kProgram));
  // The status gives the library's count, the shown count, and the count hidden by negative words.
  EXPECT_EQ(statusText(*window), "词库共 5 个关键词，显示 5 个（否定词隐藏 0 个）");
  EXPECT_EQ(cell(*window, 0, 0), "苹果手机");
  EXPECT_EQ(cell(*window, 0, 3), "500");
  EXPECT_EQ(cell(*window, 4, 1), "苹果手机") << "the parent of 苹果手机壳";

  // Each step acts, then the table must come to exactly `shown`. The steps run in order, and each
  // inherits the filter and sort the one before left.
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> shown;
  };
  // Traced: "果 苹" keeps the three keywords holding both characters. Total sorts 500, 300, 50; the
  // next click gives 50, 300, 500. A least total of 100 keeps 300 and 500 among those three.
  const Step steps[] = {
      {"every word of the filter, in any order",
       [&] { typeInto(window->filter, "果 苹"); },
       {"苹果手机", "苹果电脑", "苹果手机壳"}},
      {"by total, largest first",
       [&] { clickHeader(*window, library_window::Column::Total); },
       {"苹果手机", "苹果电脑", "苹果手机壳"}},
      {"the same header again reverses",
       [&] { clickHeader(*window, library_window::Column::Total); },
       {"苹果手机壳", "苹果电脑", "苹果手机"}},
      {"the keyboard's sort (Ctrl+4, or the context menu) reverses it as the header does",
       [&] { command(*window, LibraryWindow::kSortFirstId + static_cast<int>(library_window::Column::Total)); },
       {"苹果手机", "苹果电脑", "苹果手机壳"}},
      {"and back",
       [&] { command(*window, LibraryWindow::kSortFirstId + static_cast<int>(library_window::Column::Total)); },
       {"苹果手机壳", "苹果电脑", "苹果手机"}},
      {"a least total",
       [&] { typeInto(window->minTotal, "100"); },
       {"苹果电脑", "苹果手机"}},
      {"no words, figures only",
       [&] {
         // Both boxes are cleared before the click, so only the figures filter is left. The
         // ascending sort still holds: 50, 100, 300, 500.
         typeInto(window->filter, "");
         typeInto(window->minTotal, "");
         SendMessageW(window->onlyWithFigures.hwnd(), BM_CLICK, 0, 0);
       },
       {"苹果手机壳", "香蕉", "苹果电脑", "苹果手机"}},
      {"compared as the library compares: case folded",
       [&] {
         // A second click unchecks the box, so the text filter alone decides the next list.
         SendMessageW(window->onlyWithFigures.hwnd(), BM_CLICK, 0, 0);
         typeInto(window->filter, "APPLE");
       },
       {"Apple Watch"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // Filtering and sorting reach the table after the call returns, hence the wait. Comparing the
    // whole column checks the order as well as the members.
    EXPECT_TRUE(pumpUntil(*window, [&] { return keywordColumn(*window) == step.shown; }))
        << "shown: " << ::testing::PrintToString(keywordColumn(*window));
  }
  // After the last step a single keyword is shown out of five.
  EXPECT_EQ(statusText(*window), "词库共 5 个关键词，显示 1 个（否定词隐藏 0 个）");

  // A sort keeps the selected keyword selected, where the sort puts it.
  typeInto(window->filter, "苹果");
  ASSERT_TRUE(pumpUntil(*window, [&] {
    return keywordColumn(*window) == std::vector<std::string>{"苹果手机壳", "苹果电脑", "苹果手机"};
  }));
  // In the ascending order, row 2 is 苹果手机. The reversing sort moves it to row 0, and the selection
  // must move with it.
  window->table.selectRow(2);
  command(*window, LibraryWindow::kSortFirstId + static_cast<int>(library_window::Column::Total));
  EXPECT_TRUE(pumpUntil(*window, [&] {
    return keywordColumn(*window) == std::vector<std::string>{"苹果手机", "苹果电脑", "苹果手机壳"} &&
           window->table.currentRow() == std::optional<std::uint64_t>(0);
  })) << ::testing::PrintToString(keywordColumn(*window));

  // Export writes what the table shows, in its order, in either form.
  typeInto(window->filter, "苹果");
  // The same filter text again. The wait only confirms that the table holds the three rows to be
  // exported.
  ASSERT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 3; }));
  // Pairs an export file name with the reader for its format. Both readers return the first column
  // with the header first.
  const struct {
    const char* file;
    std::vector<std::string> (*read)(const std::filesystem::path&);
  } forms[] = {{"导出.csv", csvKeywords}, {"导出.xlsx", xlsxKeywords}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.file);
    const std::filesystem::path target = fixture.folder / form.file;
    // The save dialog will answer with this path.
    window->nextFile = target;
    command(*window, LibraryWindow::kMenuExportId);
    // Export runs as a job. Waiting for it to end means the file is complete before it is read.
    ASSERT_TRUE(pumpUntil(*window, [&] { return !window->jobRunning(); }));
    std::vector<std::string> keywords = form.read(target);
    ASSERT_FALSE(keywords.empty());
    keywords.erase(keywords.begin());  // the header
    // The export must match the table's current order, not just its set of keywords.
    EXPECT_EQ(keywords, keywordColumn(*window)) << ::testing::PrintToString(keywords);
  }

  // The report is written, then opened in the browser.
  const std::filesystem::path report = fixture.folder / "report.html";
  window->nextFile = report;
  command(*window, LibraryWindow::kMenuReportId);
  ASSERT_TRUE(pumpUntil(*window, [&] { return !window->jobRunning(); }));
  // The report is opened once, with the very path chosen in the save dialog.
  EXPECT_EQ(window->opened, std::vector<std::filesystem::path>{report});
  EXPECT_NE(readFile(report).find("<html"), std::string::npos);
}

TEST(LibraryWindow, TheUngroupedKeywordsHaveAChineseGroupNameAndStillFilter) {
  LibraryFixture fixture;
  auto window = openWindow(fixture);
  const HWND groups = window->groups.hwnd();
  // The groups list fills after the library opens. The test waits until it has more than the
  // all-groups row.
  ASSERT_TRUE(pumpUntil(*window, [&] { return SendMessageW(groups, LVM_GETITEMCOUNT, 0, 0) > 1; }));
  std::vector<std::string> names;
  for (int row = 0; row < static_cast<int>(SendMessageW(groups, LVM_GETITEMCOUNT, 0, 0)); ++row) {
    names.push_back(listCell(groups, row, 0));
  }
  // Five keywords are too few to share a root: all are ungrouped, under a
  // Chinese name, and choosing them filters by the group's own key.
  EXPECT_EQ(names, (std::vector<std::string>{std::string(texts::kAllGroups), std::string(texts::kUngrouped)}));
  // Setting the selected and focused state makes the list view notify its parent as a click would,
  // and that applies the group filter.
  const auto choose = [&](int row) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(groups, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  };
  choose(1);
  // Checked with no pumping: the group filter is set while the notification is handled. The rows
  // follow later.
  EXPECT_EQ(window->rows()->filter().group, std::optional<std::string>(roots::kUngroupedName));
  // All five keywords are ungrouped, so the group still shows five rows.
  EXPECT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 5 && !window->rows()->counts().loading; }));
  choose(0);
  // Row 0, all groups, clears the group from the filter.
  EXPECT_EQ(window->rows()->filter().group, std::nullopt);
}

TEST(LibraryWindow, ANegativeWordHidesKeywordsUntilItIsRemoved) {
  LibraryFixture fixture;
  auto window = openWindow(fixture);

  // From the table's context menu, which offers every entry.
  const HMENU menu = window->makeContextMenu();
  std::vector<std::string> entries;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    // A separator has no string, so GetMenuStringW returns 0 and the separator is left out of
    // `entries`.
    if (GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION) > 0) entries.push_back(wideToUtf8(text));
  }
  DestroyMenu(menu);
  EXPECT_EQ(entries, (std::vector<std::string>{std::string(texts::kAddAsNegative), std::string(texts::kAddTypedNegative),
                                               std::string(texts::kMineFromSelection), std::string(texts::kSortMenu),
                                               std::string(texts::kCopy) + "\tCtrl+C"}));
  // In insertion order row 2 is 香蕉. The ASSERT makes sure the command acts on that keyword.
  selectRow(*window, 2);
  ASSERT_EQ(cell(*window, 2, 0), "香蕉");
  command(*window, LibraryWindow::kAddSelectedAsNegativeId);
  // The negative list changes before the command returns. The table follows only after pumping.
  EXPECT_EQ(listBoxItems(window->negativeList), std::vector<std::string>{"香蕉"});
  EXPECT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 4; }));

  // A word typed into the panel, added with Enter.
  SetFocus(window->negativeInput.hwnd());
  typeInto(window->negativeInput, "电脑");
  // Enter goes through preTranslate, which adds the typed word.
  pressKeyIn(*window, window->negativeInput.hwnd(), VK_RETURN);
  EXPECT_EQ(listBoxItems(window->negativeList), (std::vector<std::string>{"香蕉", "电脑"}));
  // 电脑 hides 苹果电脑, which leaves three rows.
  EXPECT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 3; }));
  // The first count leaves out hidden keywords: 5 minus the 2 hidden gives 3.
  EXPECT_TRUE(pumpUntil(*window, [&] { return statusText(*window) == "词库共 3 个关键词，显示 3 个（否定词隐藏 2 个）"; }))
      << statusText(*window);

  // Removed, the word gives its keywords back.
  SendMessageW(window->negativeList.hwnd(), LB_SETCURSEL, 0, 0);
  SendMessageW(window->negativeRemove.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(listBoxItems(window->negativeList), std::vector<std::string>{"电脑"});
  EXPECT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 4; }));
  EXPECT_NE(std::find(keywordColumn(*window).begin(), keywordColumn(*window).end(), "香蕉"),
            keywordColumn(*window).end());

  // The roots' word files chosen in the groups panel stay with the library.
  const std::filesystem::path words = fixture.folder / "词典.txt";
  writeFile(words, "苹果手机\n");
  window->nextFile = words;
  SendMessageW(window->wordsFile.hwnd(), BM_CLICK, 0, 0);
  // The chosen path is kept as the document's roots.words setting, in UTF-8.
  EXPECT_EQ(window->document()->setting("roots.words"), wideToUtf8(words.wstring()));
}

TEST(LibraryWindow, MinesFromItsSeedsWhileTheTableFollows) {
  LibraryFixture fixture;
  KeywordServer service;
  auto window = openWindow(fixture);
  // Points the mining at the local test server instead of a real service.
  window->setServiceHost(service.server().hostAndPort());
  // The seeds box takes one seed per line, and CRLF ends the line.
  typeInto(window->seeds, "种子\r\n");
  typeInto(window->depth, "2");
  typeInto(window->pause, "0");
  SendMessageW(window->start.hwnd(), BM_CLICK, 0, 0);
  // Start is disabled at once by the click, before any message is pumped.
  EXPECT_FALSE(IsWindowEnabled(window->start.hwnd()));
  // Ended, and the window has heard so.
  ASSERT_TRUE(pumpUntil(*window, [&] { return !window->mining() && IsWindowEnabled(window->start.hwnd()); }, 30'000));
  const auto progress = window->miningProgress();
  ASSERT_TRUE(progress.has_value());
  // An empty message means the run ended without an error.
  EXPECT_TRUE(progress->message.empty()) << progress->message;
  // 种子, its two words, and their four.
  EXPECT_EQ(progress->keywords, 7u);
  // Only 种子 and its two words are asked for. The four words at depth 2 are stored but not queried.
  EXPECT_EQ(progress->requests, 3u);
  // rfind at position 0 is a prefix test, because the elapsed time at the end of the text varies.
  EXPECT_EQ(windowText(window->counts.hwnd()).rfind("关键词 7  请求 3  失败 0  用时 ", 0), 0u)
      << windowText(window->counts.hwnd());
  EXPECT_TRUE(IsWindowEnabled(window->start.hwnd()));
  EXPECT_FALSE(IsWindowEnabled(window->stop.hwnd()));
  typeInto(window->filter, "种子");
  EXPECT_TRUE(pumpUntil(*window, [&] { return tableRows(*window) == 7; })) << tableRows(*window);
}

TEST(LibraryWindow, ClosedWhileMiningStopsTheRunAndKeepsWhatItFetched) {
  LibraryFixture fixture;
  KeywordServer service;
  auto window = openWindow(fixture);
  window->setServiceHost(service.server().hostAndPort());
  typeInto(window->seeds, "种子");
  // A depth of 10 and a 20 ms pause make the run long enough to be closed in the middle.
  typeInto(window->depth, "10");
  typeInto(window->pause, "20");
  SendMessageW(window->start.hwnd(), BM_CLICK, 0, 0);
  // Waits until at least three answers have been requested.
  ASSERT_TRUE(pumpUntil(*window, [&] { return service.wordRequests().size() >= 3; }));
  // Sent synchronously, so the window is destroyed and its handle cleared before the checks below.
  SendMessageW(window->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window->hwnd(), nullptr);
  // The count is read right after the close. If fetching went on, it would keep growing.
  const std::size_t asked = service.wordRequests().size();
  EXPECT_LT(asked, 1000u) << "the run went on after the window closed";
  window.reset();
  MSG quit;
  // The destroyed window has posted WM_QUIT. It stays in the queue because nothing has pumped
  // since the close.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  // Every answer fetched is in the library: each word asked for is there
  // with the two words it gave.
  TestLibraryWindow reopened(fixture.config);
  ASSERT_TRUE(reopened.openLibrary(fixture.library));
  typeInto(reopened.filter, "种子");
  EXPECT_TRUE(pumpUntil(reopened, [&] {
    // Each answered request stored the word asked and its two answers. So `asked` = 3 means at
    // least 7 rows that match 种子.
    return !reopened.rows()->counts().loading && static_cast<std::size_t>(tableRows(reopened)) >= 1 + 2 * asked;
  })) << tableRows(reopened) << " rows for " << asked << " answers";
}

TEST(LibraryWindow, EveryControlIsNamedAndTabReachesIt) {
  LibraryFixture fixture;
  auto window = openWindow(fixture);
  std::vector<HWND> tabStops;
  // controls() gives every control the window made, visible or not.
  for (Control* control : window->controls()) {
    const HWND hwnd = control->hwnd();
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    const std::wstring kind = className;
    SCOPED_TRACE(wideToUtf8(kind) + " " + windowText(hwnd));
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Static labels, progress bars and status bars take no focus. Every other control must be a
    // tab stop, and nothing else may be one.
    const bool focusable = _wcsicmp(className, L"Static") != 0 && kind != PROGRESS_CLASSW && kind != STATUSCLASSNAMEW;
    EXPECT_EQ((style & WS_TABSTOP) != 0, focusable);
    // Only visible controls are expected in the Tab cycle.
    if (focusable && IsWindowVisible(hwnd)) tabStops.push_back(hwnd);
    // A control with no caption of its own is named by the label before it
    // (the job row's label says what runs whenever the row shows).
    const bool captioned = _wcsicmp(className, L"Button") == 0 || _wcsicmp(className, L"Static") == 0 ||
                           kind == STATUSCLASSNAMEW;
    if (!captioned && IsWindowVisible(hwnd)) {
      // GW_HWNDPREV is the sibling just above in z-order. For children created in turn, that is
      // the one created just before.
      const HWND before = GetWindow(hwnd, GW_HWNDPREV);
      ASSERT_NE(before, nullptr);
      wchar_t beforeClass[64] = {};
      GetClassNameW(before, beforeClass, 64);
      EXPECT_EQ(_wcsicmp(beforeClass, L"Static"), 0);
      EXPECT_FALSE(windowText(before).empty());
    }
  }
  // Tab goes round every control that takes the focus (the enabled ones).
  SetFocus(window->filter.hwnd());
  std::vector<HWND> reached;
  // One more press than there are stops, so a full round can come back to its start.
  for (std::size_t i = 0; i < tabStops.size() + 1; ++i) {
    reached.push_back(GetFocus());
    pressKeyIn(*window, GetFocus(), VK_TAB);
  }
  for (HWND stop : tabStops) {
    // Disabled controls are skipped because Tab passes over them.
    if (!IsWindowEnabled(stop)) continue;
    EXPECT_NE(std::find(reached.begin(), reached.end(), stop), reached.end()) << windowText(stop);
  }
  // Ctrl+F from anywhere puts the cursor in the filter.
  SetFocus(window->seeds.hwnd());
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  // Marks Ctrl as down in the thread's keyboard state, so when the F key is handled Ctrl reads as
  // held.
  SetKeyboardState(keys);
  pressKeyIn(*window, window->seeds.hwnd(), 'F');
  keys[VK_CONTROL] = 0;
  // Releases Ctrl again, so later key presses are not read as shortcuts.
  SetKeyboardState(keys);
  EXPECT_EQ(GetFocus(), window->filter.hwnd());
}

TEST(LibraryWindow, ABadFileIsNamedInAMessageAndLeftAsItWas) {
  LibraryFixture fixture;
  auto window = openWindow(fixture);
  const std::filesystem::path bad = fixture.folder / "notes.db";
  // A text file, not a library. Its bytes are kept to compare afterwards.
  const std::string bytes = "these are notes, not a keyword library\n";
  writeFile(bad, bytes);
  EXPECT_FALSE(window->openLibrary(bad));
  // Exactly one message is shown for the refused file.
  ASSERT_EQ(fixture.messages.texts().size(), 1u);
  EXPECT_NE(fixture.messages.texts()[0].find("notes.db"), std::string::npos) << fixture.messages.texts()[0];
  EXPECT_EQ(fixture.messages.captions()[0], texts::kCannotOpen);
  // The file is left byte for byte as it was.
  EXPECT_EQ(readFile(bad), bytes);
  // The library open before stays open.
  EXPECT_EQ(windowText(window->hwnd()), "kw.db - " + std::string(texts::kProgram));
  // The library open before still fills the table with its five rows.
  EXPECT_EQ(tableRows(*window), 5);

  // A file dropped on the window opens as one would from the menu.
  const std::filesystem::path other = fixture.folder / "其他.db";
  { LibraryBuilder(other).keyword("梨"); }
  const std::wstring name = other.wstring();
  // Builds the DROPFILES header, then the path, then two null wide characters: one ends the name
  // and one ends the list. GHND zeroes the block, so the copy below needs to write only the name.
  const std::size_t size = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
  const HGLOBAL drop = GlobalAlloc(GHND, size);
  auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
  // pFiles is the offset from the start of the structure to the file list.
  files->pFiles = sizeof(DROPFILES);
  // The file names are wide characters.
  files->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), name.c_str(), name.size() * sizeof(wchar_t));
  GlobalUnlock(drop);
  SendMessageW(window->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  EXPECT_EQ(windowText(window->hwnd()), "其他.db - " + std::string(texts::kProgram));
  EXPECT_TRUE(pumpUntil(*window, [&] { return keywordColumn(*window) == std::vector<std::string>{"梨"}; }));
  // The dropped library is saved in the config as the last library.
  EXPECT_EQ(library_window::lastLibrary(fixture.config), other);
}

TEST(LibraryProgram, TakesTheLibraryAndTheLanguageFromItsCommandLine) {
  struct Case {
    const wchar_t* name;
    const wchar_t* commandLine;
    std::optional<std::filesystem::path> library;
    std::optional<std::wstring> language;
  };
  // Traced: a quoted program path with trailing spaces leaves no library. The first plain argument
  // is the library, and "other" after it is ignored. --lang takes the next word or the text after
  // =, and a bare --lang yields no language.
  const Case cases[] = {
      {L"none", L"quorvane-library-gui.exe", std::nullopt, std::nullopt},
      {L"none after a quoted program", L"\"C:\\Program Files\\Q\\quorvane-library-gui.exe\"  ", std::nullopt,
       std::nullopt},
      {L"a dropped file, quoted", L"\"C:\\Q\\quorvane-library-gui.exe\" \"C:\\My Files\\词库.db\"",
       std::filesystem::path(L"C:\\My Files\\词库.db"), std::nullopt},
      {L"unquoted", L"q.exe C:\\kw.db other", std::filesystem::path(L"C:\\kw.db"), std::nullopt},
      {L"a language before the library", L"q.exe --lang en kw.db", std::filesystem::path(L"kw.db"), L"en"},
      {L"a language after it, with =", L"q.exe \"kw 2.db\" --lang=zh", std::filesystem::path(L"kw 2.db"), L"zh"},
      {L"a language with no value", L"q.exe --lang", std::nullopt, std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(wideToUtf8(row.name));
    const LibraryArguments arguments = libraryArguments(row.commandLine);
    EXPECT_EQ(arguments.library, row.library);
    EXPECT_EQ(arguments.language, row.language);
  }
}

TEST(LibraryWindow, SpeaksEnglishOutsideAChineseEnvironment) {
  struct English {
    // Switched inside an object, so Chinese is restored for later tests even when an expectation
    // here fails.
    English() { i18n::useLanguage(i18n::Language::English); }
    ~English() { i18n::useLanguage(i18n::Language::Chinese); }
  } english;
  LibraryFixture fixture;
  auto window = openWindow(fixture);
  EXPECT_EQ(windowText(window->hwnd()), "kw.db - Quorvane Library");
  // The same status counts as the Chinese text, in English words.
  EXPECT_EQ(statusText(*window), "5 keywords in the library, 5 shown (0 hidden by negative words)");
  EXPECT_EQ(windowText(window->start.hwnd()), "Start mining");
}

}  // namespace
}  // namespace quorvane::testing

int wmain(int argc, wchar_t* argv[]) {
  quorvane::initialiseWindowing();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  // Registers the status bar and progress bar classes the window's controls use.
  controls.dwICC = ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
  // The window's tests read its Chinese captions; one test switches to English.
  quorvane::i18n::useLanguage(quorvane::i18n::Language::Chinese);
  ::testing::InitGoogleTest(&argc, argv);
  // Returns nonzero when any test failed.
  return RUN_ALL_TESTS();
}
