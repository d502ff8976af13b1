/*
 * Builds the library's main window: it registers its class, creates every child control, places
 * them for the client size and turns window messages into calls on m_controller and on the
 * window's file, negative-word and mining actions. windowProc finds the LibraryWindow through
 * GWLP_USERDATA, stored at WM_NCCREATE, and handleMessage fans messages out to onCommand, onNotify
 * and the other handlers. The message loop must pass each message to preTranslate first, which
 * handles accelerators, a few keys of its own and Tab navigation. Closing runs through onClose,
 * which closes the controller, destroys the window and posts WM_QUIT. WM_NCDESTROY then clears
 * m_hwnd and each control's handle.
 */
#include "win32/library_window/library_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>

#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "service/system_library.h"
#include "win32/library_window/file_dialogs.h"
#include "win32/library_window/messages.h"
#include "win32/library_window/shown_text.h"
#include "win32/resources.h"
#include "win32/shell_open.h"
#include "win32/widget_text.h"

namespace quorvane {
namespace {

namespace texts = library_window::texts;

constexpr wchar_t kWindowClass[] = L"QuorvaneLibraryWindow";
// The first size, for 96 dots per inch, and the least the layout works at.
constexpr int kFirstWidth = 1200;
constexpr int kFirstHeight = 800;
// Scaled, the least size becomes the minimum tracking size answered in WM_GETMINMAXINFO.
constexpr int kLeastWidth = 960;
constexpr int kLeastHeight = 640;

void appendItem(HMENU menu, UINT id, std::string_view caption, const wchar_t* shortcut = nullptr) {
  std::wstring text = wide(caption);
  // The tab puts the shortcut text in the menu's right-hand column. It only labels the key; the
  // accelerator table or preTranslate does the work.
  if (shortcut != nullptr) text += std::wstring(L"\t") + shortcut;
  AppendMenuW(menu, MF_STRING, id, text.c_str());
}

// A report-style list of a few fixed columns, filled by the window.
void addColumns(HWND list, const std::array<i18n::Message, 3>& captions, const std::array<int, 3>& widths) {
  for (int column = 0; column < 3; ++column) {
    const std::wstring caption = wide(captions[static_cast<std::size_t>(column)]);
    LVCOLUMNW header{};
    header.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    // The first column's text is left-aligned, the two others right-aligned.
    header.fmt = column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
    header.cx = widths[static_cast<std::size_t>(column)];
    // caption outlives the send, and the list view copies the text while inserting the column.
    header.pszText = const_cast<wchar_t*>(caption.c_str());
    header.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&header));
  }
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}

}  // namespace

void ChildCtrl::create(HWND parent, int id, const wchar_t* className, DWORD style, DWORD extendedStyle,
                       const std::wstring& text) {
  // Each control starts with an empty rectangle; layout gives it its place afterwards.
  Control::create(parent, id, className, style, extendedStyle, {0, 0, 0, 0}, text.c_str());
}

LibraryWindow::LibraryWindow(HINSTANCE instance, std::filesystem::path configFolder)
    : m_dpi(screenDpi()),
      m_font(systemGuiFont()),
      m_headingFont(systemGuiFont(true)),
      m_bigIcon(programIcon(instance, SM_CXICON, SM_CYICON)),
      m_smallIcon(programIcon(instance, SM_CXSMICON, SM_CYSMICON)),
      m_controller(*this, std::move(configFolder)) {
  registerWindowClass(instance, kWindowClass, windowProc);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The first size scales with the screen's dots per inch but never exceeds the work area. At 120
  // dpi, 1200 becomes 1500, then is cut to the work area's width if that is narrower.
  const int width = std::min(scale(kFirstWidth), static_cast<int>(work.right - work.left));
  // The window is centred in the work area using these sizes.
  const int height = std::min(scale(kFirstHeight), static_cast<int>(work.bottom - work.top));
  // Files dropped on the window open as libraries (WM_DROPFILES); the
  // extended style asks for them without shell32's DragAcceptFiles.
  CreateWindowExW(WS_EX_ACCEPTFILES, kWindowClass, wide(texts::kProgram).c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, work.left + (work.right - work.left - width) / 2,
                  work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr, instance, this);
  // windowProc sets m_hwnd during WM_NCCREATE, inside CreateWindowExW. If creation failed, it
  // stays null, no menu or controls are made, and show does nothing.
  if (m_hwnd == nullptr) return;
  m_postTarget = m_hwnd;
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon.get()));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon.get()));
  // Menu and controls come first, then layout, which measures and moves controls that must already
  // exist.
  createMenu();
  createControls();
  layout();
  // Counts and status show their empty states until a library is open, and the job row starts
  // hidden.
  counts.setText(wide(library_window::progressLine({})));
  showStatus(library_window::statusLine(std::nullopt));
  showJobRow(false);
}

LibraryWindow::~LibraryWindow() {
  // The controller is closed before the handle goes. After onClose or WM_NCDESTROY, m_hwnd is
  // already null and DestroyWindow is skipped.
  m_controller.close();
  if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
  if (m_accelerators != nullptr) DestroyAcceleratorTable(m_accelerators);
}

// MulDiv rounds to nearest: at 144 dpi scale(8) is 12, and at 120 dpi scale(26) is 32.5, giving
// 33.
int LibraryWindow::scale(int value) const { return MulDiv(value, m_dpi, USER_DEFAULT_SCREEN_DPI); }

void LibraryWindow::createMenu() {
  // SetMenu attaches m_menu to the window, which destroys it along with itself.
  m_menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  appendItem(file, kMenuNewId, texts::kNew, L"Ctrl+N");
  appendItem(file, kMenuOpenId, texts::kOpen, L"Ctrl+O");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  appendItem(file, kMenuImportId, texts::kImport);
  appendItem(file, kMenuExportId, texts::kExport, L"Ctrl+E");
  appendItem(file, kMenuReportId, texts::kReport);
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  appendItem(file, kMenuQuitId, texts::kQuit);
  AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), wide(texts::kMenuFile).c_str());
  SetMenu(m_hwnd, m_menu);

  // Each key sends WM_COMMAND with the given id and high word 1, which onCommand accepts as a
  // click.
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'F', kFocusFilterId},
      {FCONTROL | FVIRTKEY, 'N', kMenuNewId},
      {FCONTROL | FVIRTKEY, 'O', kMenuOpenId},
      {FCONTROL | FVIRTKEY, 'E', kMenuExportId},
      // The header sorts by mouse only; Ctrl+1 to Ctrl+6 sort from the keyboard.
      {FCONTROL | FVIRTKEY, '1', kSortFirstId},
      {FCONTROL | FVIRTKEY, '2', kSortFirstId + 1},
      {FCONTROL | FVIRTKEY, '3', kSortFirstId + 2},
      {FCONTROL | FVIRTKEY, '4', kSortFirstId + 3},
      {FCONTROL | FVIRTKEY, '5', kSortFirstId + 4},
      {FCONTROL | FVIRTKEY, '6', kSortFirstId + 5},
  };
  // Freed in the destructor. If creation failed, preTranslate skips the table.
  m_accelerators = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

HMENU LibraryWindow::makeContextMenu() const {
  // A fresh menu is made for each request. onContextMenu destroys it, and with it the sort
  // submenu, once TrackPopupMenu returns.
  HMENU menu = CreatePopupMenu();
  appendItem(menu, kAddSelectedAsNegativeId, texts::kAddAsNegative);
  appendItem(menu, kAddTypedNegativeId, texts::kAddTypedNegative);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  appendItem(menu, kMineFromSelectionId, texts::kMineFromSelection);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  HMENU sort = CreatePopupMenu();
  for (int column = 0; column < library_window::kColumnCount; ++column) {
    const std::wstring shortcut = L"Ctrl+" + std::to_wstring(column + 1);
    // The sort items use ids kSortFirstId + column, the ids the Ctrl+digit accelerators send, and
    // show those keys as labels.
    appendItem(sort, static_cast<UINT>(kSortFirstId + column), texts::kColumns[static_cast<std::size_t>(column)],
               shortcut.c_str());
  }
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sort), wide(texts::kSortMenu).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Ctrl+C here is only a label; preTranslate catches the key in the table.
  appendItem(menu, kCopyId, texts::kCopy, L"Ctrl+C");
  return menu;
}

void LibraryWindow::createControls() {
  const HWND w = m_hwnd;
  // A label names the control after it, for screen readers as for the eye:
  // every control without a caption of its own has one just before it.
  const DWORD label = SS_LEFT | SS_CENTERIMAGE;
  const DWORD editStyle = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
  const DWORD number = editStyle | ES_NUMBER;
  const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
  const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
  // One row at a time can be selected, and the selection stays visible when focus leaves.
  const DWORD list = WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;

  // Controls are created in tab order, each label just before its control, because
  // GetNextDlgTabItem follows child creation order.
  filterLabel.create(w, kFilterLabelId, L"STATIC", label, 0, wide(texts::kFilterLabel));
  filter.create(w, kFilterId, L"EDIT", editStyle, WS_EX_CLIENTEDGE, L"");
  // With TRUE, the placeholder stays visible while the empty box has focus.
  SendMessageW(filter.hwnd(), EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(wide(texts::kFilterPlaceholder).c_str()));
  minTotalLabel.create(w, kMinTotalLabelId, L"STATIC", label, 0, wide(texts::kMinTotalLabel));
  minTotal.create(w, kMinTotalId, L"EDIT", number, WS_EX_CLIENTEDGE, L"");
  onlyWithFigures.create(w, kOnlyWithFiguresId, L"BUTTON", check, 0, wide(texts::kOnlyWithFigures));

  tableLabel.create(w, kTableLabelId, L"STATIC", label, 0, wide(texts::kNameTable));
  table.create(w, kTableId, m_dpi);

  negativeLabel.create(w, kNegativeLabelId, L"STATIC", label, 0, wide(texts::kNameNegativeList));
  // LBS_NOTIFY makes the list report selection to the parent; LBS_NOINTEGRALHEIGHT lets layout
  // give it any height.
  negativeList.create(w, kNegativeListId, L"LISTBOX",
                      WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, L"");
  negativeInputLabel.create(w, kNegativeInputLabelId, L"STATIC", label, 0, wide(texts::kNegativeInputLabel));
  negativeInput.create(w, kNegativeInputId, L"EDIT", editStyle, WS_EX_CLIENTEDGE, L"");
  negativeAdd.create(w, kNegativeAddId, L"BUTTON", button, 0, wide(texts::kAdd));
  negativeRemove.create(w, kNegativeRemoveId, L"BUTTON", button, 0, wide(texts::kRemove));
  negativeImport.create(w, kNegativeImportId, L"BUTTON", button, 0, wide(texts::kImportWords));

  groupsLabel.create(w, kGroupsLabelId, L"STATIC", label, 0, wide(texts::kNameGroupList));
  groups.create(w, kGroupsId, WC_LISTVIEWW, list, WS_EX_CLIENTEDGE, L"");
  addColumns(groups.hwnd(), texts::kGroupColumns, {scale(130), scale(70), scale(90)});
  wordsFile.create(w, kWordsFileId, L"BUTTON", button, 0, wide(texts::kWordsFile));
  stopRootsFile.create(w, kStopRootsFileId, L"BUTTON", button, 0, wide(texts::kStopRootsFile));

  historyLabel.create(w, kHistoryLabelId, L"STATIC", label, 0, wide(texts::kNameHistory));
  // History cannot be sorted by clicking its header.
  history.create(w, kHistoryId, WC_LISTVIEWW, list | LVS_NOSORTHEADER, WS_EX_CLIENTEDGE, L"");
  addColumns(history.hwnd(), texts::kHistoryColumns, {scale(100), scale(85), scale(100)});

  miningLabel.create(w, kMiningLabelId, L"STATIC", label, 0, wide(texts::kMiningTitle));
  seedsLabel.create(w, kSeedsLabelId, L"STATIC", label, 0, wide(texts::kSeedsLabel));
  // ES_WANTRETURN keeps Enter as a new line in the seeds, so it is not turned into IDOK.
  seeds.create(w, kSeedsId, L"EDIT", WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL,
               WS_EX_CLIENTEDGE, L"");
  seedsFile.create(w, kSeedsFileId, L"BUTTON", button, 0, wide(texts::kSeedsFromFile));
  depthLabel.create(w, kDepthLabelId, L"STATIC", label, 0, wide(texts::kDepthLabel));
  // The number boxes start at the initial values of their ranges.
  depth.create(w, kDepthId, L"EDIT", number, WS_EX_CLIENTEDGE, std::to_wstring(library_window::kDepthRange.initial));
  volumes.create(w, kVolumesId, L"BUTTON", check, 0, wide(texts::kWithVolumes));
  pauseLabel.create(w, kPauseLabelId, L"STATIC", label, 0, wide(texts::kPauseLabel));
  pause.create(w, kPauseId, L"EDIT", number, WS_EX_CLIENTEDGE, std::to_wstring(library_window::kPauseRange.initial));
  jobsLabel.create(w, kJobsLabelId, L"STATIC", label, 0, wide(texts::kJobsLabel));
  jobs.create(w, kJobsId, L"EDIT", number, WS_EX_CLIENTEDGE, std::to_wstring(library_window::kJobsRange.initial));
  start.create(w, kStartId, L"BUTTON", button, 0, wide(texts::kStart));
  // Stop starts disabled, since no run has started.
  stop.create(w, kStopId, L"BUTTON", button | WS_DISABLED, 0, wide(texts::kStop));
  progressLabel.create(w, kProgressLabelId, L"STATIC", label, 0, wide(texts::kNameProgress));
  progress.create(w, kProgressId, PROGRESS_CLASSW, 0, 0, L"");
  // SS_NOPREFIX shows an '&' in counts or job text as it is, not as a mnemonic.
  counts.create(w, kCountsId, L"STATIC", label | SS_NOPREFIX, 0, L"");

  jobLabel.create(w, kJobLabelId, L"STATIC", label | SS_NOPREFIX | SS_ENDELLIPSIS, 0, L"");
  jobProgress.create(w, kJobProgressId, PROGRESS_CLASSW, 0, 0, L"");
  jobCancel.create(w, kJobCancelId, L"BUTTON", button, 0, wide(texts::kCancel));
  // The status bar's height is read back in layout, not fixed here.
  status.create(w, kStatusId, STATUSCLASSNAMEW, SBARS_SIZEGRIP, 0, L"");

  // Every control gets the GUI font first, then the five panel headings get the heading font over
  // it.
  for (Control* control : controls()) control->setFont(m_font.get());
  for (Control* heading : {static_cast<Control*>(&tableLabel), static_cast<Control*>(&negativeLabel),
                           static_cast<Control*>(&groupsLabel), static_cast<Control*>(&historyLabel),
                           static_cast<Control*>(&miningLabel)}) {
    heading->setFont(m_headingFont.get());
  }
  // Limits are in characters: depth and jobs take two, pause six, the minimum total twelve.
  // ES_NUMBER lets only digits be typed.
  SendMessageW(depth.hwnd(), EM_SETLIMITTEXT, 2, 0);
  SendMessageW(jobs.hwnd(), EM_SETLIMITTEXT, 2, 0);
  SendMessageW(pause.hwnd(), EM_SETLIMITTEXT, 6, 0);
  SendMessageW(minTotal.hwnd(), EM_SETLIMITTEXT, 12, 0);
}

// Lists each child control the window owns. It is used to set fonts and, on destruction, to forget
// handles, so a new control must be added here too.
std::vector<Control*> LibraryWindow::controls() {
  return {&filterLabel,   &filter,        &minTotalLabel, &minTotal,      &onlyWithFigures,
          &tableLabel,    &table,         &negativeLabel, &negativeList,  &negativeInputLabel,
          &negativeInput, &negativeAdd,   &negativeRemove, &negativeImport, &groupsLabel,
          &groups,        &wordsFile,     &stopRootsFile, &historyLabel,  &history,
          &miningLabel,   &seedsLabel,    &seeds,         &seedsFile,     &depthLabel,
          &depth,         &volumes,       &pauseLabel,    &pause,         &jobsLabel,
          &jobs,          &start,         &stop,          &progressLabel, &progress,
          &counts,        &jobLabel,      &jobProgress,   &jobCancel,     &status};
}

void LibraryWindow::place(Control& control, int left, int top, int width, int height) {
  // Negative sizes, which a small window can produce, become zero. Moves do not repaint; layout
  // invalidates once at the end.
  MoveWindow(control.hwnd(), left, top, std::max(width, 0), std::max(height, 0), FALSE);
}

// Measures the caption in the window font, adds extra room and never goes below least. A caption
// 80 pixels wide with extra 20 and least 62 gives 100. Without a DC, the result is least.
int LibraryWindow::fit(const Control& control, int least, int extra) const {
  const std::wstring text = control.text();
  HDC dc = GetDC(m_hwnd);
  if (dc == nullptr) return least;
  const HGDIOBJ old = SelectObject(dc, m_font.get());
  SIZE size{};
  // The mnemonic's '&' is not drawn; counting it only leaves a little room.
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(m_hwnd, dc);
  return std::max(least, static_cast<int>(size.cx) + extra);
}

// The places of the controls for the client area's size: the filter row on
// top; the table in the middle with the panels of negative words, groups
// and history to its right; the mining panel along the bottom; the status
// bar under it all. Only the table and the lists grow with the window.
void LibraryWindow::layout() {
  RECT client{};
  GetClientRect(m_hwnd, &client);
  const int width = client.right;
  const int height = client.bottom;
  const int gap = scale(8);
  const int line = scale(24);
  const int buttonHeight = scale(26);

  // WM_SIZE makes the status bar fit the new client width before its height is read.
  SendMessageW(status.hwnd(), WM_SIZE, 0, 0);
  RECT bar{};
  GetWindowRect(status.hwnd(), &bar);
  const int statusHeight = bar.bottom - bar.top;
  // The first part ends scale(260) from the right edge; -1 lets the second run to the edge.
  const int statusParts[] = {width - scale(260), -1};
  SendMessageW(status.hwnd(), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(statusParts));

  // Check boxes need room for the box, buttons for their edges.
  const int box = scale(22);
  const int edges = scale(20);

  // The filter row.
  int x = gap;
  const int filterLabelWidth = fit(filterLabel, scale(70));
  const int minTotalLabelWidth = fit(minTotalLabel, scale(100)) + scale(4);
  const int onlyWidth = fit(onlyWithFigures, scale(140), box);
  // The filter box takes whatever the total label, its box, the check box and two gaps leave.
  const int filterRight = width - gap - (minTotalLabelWidth + scale(90) + onlyWidth + 2 * scale(8));
  place(filterLabel, x, gap, filterLabelWidth, line);
  place(filter, x + filterLabelWidth + scale(2), gap, filterRight - x - filterLabelWidth - scale(2), line);
  x = filterRight + gap;
  place(minTotalLabel, x, gap, minTotalLabelWidth, line);
  place(minTotal, x + minTotalLabelWidth, gap, scale(90), line);
  // scale(90 + 8) is the total box's width plus the gap before the check box.
  place(onlyWithFigures, x + minTotalLabelWidth + scale(90 + 8), gap, onlyWidth, line);

  // The mining panel, then the table and the side panels above it.
  const int miningHeight = scale(168);
  // The mining panel sits directly above the status bar; the table and side panels share the space
  // between it and the filter row.
  const int miningTop = height - statusHeight - miningHeight;
  const int sideWidth = scale(310);
  const int sideLeft = width - gap - sideWidth;
  const int middleTop = gap + line + scale(6);
  const int heading = scale(20);

  place(tableLabel, gap, middleTop, scale(200), heading);
  // The table runs from the left gap to one gap short of the side panels.
  place(table, gap, middleTop + heading + scale(2), sideLeft - 2 * gap, miningTop - middleTop - heading - scale(2) - gap);

  // The side: three lists sharing what the fixed rows leave, 3 : 4 : 3.
  const int sideHeight = miningTop - middleTop - gap;
  // Three headings, the input row, two button rows and two extra scale(6) spacings. The button
  // rows' scale(4) plus these make the scale(10) steps below.
  const int fixedRows = 3 * (heading + scale(2)) + (line + scale(4)) + 2 * (buttonHeight + scale(4)) + 2 * scale(6);
  // The three lists together never get less than scale(150), even when the side is shorter than
  // that.
  const int lists = std::max(sideHeight - fixedRows, scale(150));
  const int negativeHeight = lists * 3 / 10;
  const int groupsHeight = lists * 4 / 10;
  // History takes the remainder, so rounding loses nothing: 333 gives 99, 133 and 101.
  const int historyHeight = lists - negativeHeight - groupsHeight;
  int y = middleTop;
  place(negativeLabel, sideLeft, y, sideWidth, heading);
  y += heading + scale(2);
  place(negativeList, sideLeft, y, sideWidth, negativeHeight);
  y += negativeHeight + scale(4);
  const int inputLabelWidth = fit(negativeInputLabel, scale(76));
  const int addWidth = fit(negativeAdd, scale(62), edges);
  place(negativeInputLabel, sideLeft, y, inputLabelWidth, line);
  place(negativeInput, sideLeft + inputLabelWidth + scale(2), y, sideWidth - inputLabelWidth - scale(2) - addWidth - scale(4),
        line);
  // The taller button starts one pixel higher to sit centred on the input line.
  place(negativeAdd, sideLeft + sideWidth - addWidth, y - scale(1), addWidth, buttonHeight);
  y += line + scale(4);
  const int removeWidth = fit(negativeRemove, scale(70), edges);
  place(negativeRemove, sideLeft, y, removeWidth, buttonHeight);
  place(negativeImport, sideLeft + removeWidth + scale(6), y, fit(negativeImport, scale(110), edges), buttonHeight);
  y += buttonHeight + scale(10);
  place(groupsLabel, sideLeft, y, sideWidth, heading);
  y += heading + scale(2);
  place(groups, sideLeft, y, sideWidth, groupsHeight);
  y += groupsHeight + scale(4);
  const int wordsFileWidth = fit(wordsFile, scale(110), edges);
  place(wordsFile, sideLeft, y, wordsFileWidth, buttonHeight);
  place(stopRootsFile, sideLeft + wordsFileWidth + scale(6), y, fit(stopRootsFile, scale(100), edges), buttonHeight);
  y += buttonHeight + scale(10);
  place(historyLabel, sideLeft, y, sideWidth, heading);
  y += heading + scale(2);
  place(history, sideLeft, y, sideWidth, historyHeight);

  // The mining panel: seeds on the left, settings and buttons in the
  // middle, progress on the right.
  y = miningTop;
  place(miningLabel, gap, y, scale(200), heading);
  y += heading + scale(2);
  place(seedsLabel, gap, y, scale(260), heading);
  const int seedsFileTop = miningTop + miningHeight - buttonHeight - scale(8);
  // The seeds box stretches from under its label down to just above the file button at the panel's
  // bottom.
  place(seeds, gap, y + heading, scale(260), seedsFileTop - scale(6) - (y + heading));
  place(seedsFile, gap, seedsFileTop, fit(seedsFile, scale(130), edges), buttonHeight);
  x = gap + scale(276);
  const int depthLabelWidth = fit(depthLabel, scale(44));
  place(depthLabel, x, y, depthLabelWidth, line);
  place(depth, x + depthLabelWidth + scale(2), y, scale(40), line);
  // The check box follows the depth box after a scaled 14-pixel gap; the jobs pair follows the
  // pause box the same way.
  const int volumesLeft = x + depthLabelWidth + scale(2 + 40 + 14);
  const int volumesWidth = fit(volumes, scale(140), box);
  place(volumes, volumesLeft, y, volumesWidth, line);
  const int pauseLabelWidth = fit(pauseLabel, scale(122));
  place(pauseLabel, x, y + scale(32), pauseLabelWidth, line);
  place(pause, x + pauseLabelWidth + scale(2), y + scale(32), scale(60), line);
  const int jobsLabelLeft = x + pauseLabelWidth + scale(2 + 60 + 8);
  const int jobsLabelWidth = fit(jobsLabel, scale(86));
  place(jobsLabel, jobsLabelLeft, y + scale(32), jobsLabelWidth, line);
  place(jobs, jobsLabelLeft + jobsLabelWidth + scale(2), y + scale(32), scale(40), line);
  const int startWidth = fit(start, scale(100), edges);
  place(start, x, y + scale(68), startWidth, scale(30));
  place(stop, x + startWidth + scale(10), y + scale(68), fit(stop, scale(80), edges), scale(30));
  // The progress starts after the widest of the settings' rows.
  const int settingsRight = std::max({volumesLeft + volumesWidth, jobsLabelLeft + jobsLabelWidth + scale(42),
                                      x + scale(340) - scale(16)});
  x = settingsRight + scale(16);
  const int progressWidth = width - gap - x;
  place(progressLabel, x, y, progressWidth, heading);
  place(progress, x, y + heading + scale(2), progressWidth, scale(20));
  place(counts, x, y + heading + scale(26), progressWidth, line);
  // This is the same top as the seeds file button, so both bottom rows line up.
  const int jobTop = miningTop + miningHeight - buttonHeight - scale(8);
  // The job label takes what is left once scale(250) is kept for the bar and the Cancel button.
  place(jobLabel, x, jobTop, progressWidth - scale(250), buttonHeight);
  place(jobProgress, x + progressWidth - scale(240), jobTop + scale(4), scale(150), buttonHeight - scale(8));
  place(jobCancel, x + progressWidth - scale(80), jobTop, scale(80), buttonHeight);
  // Repaints the whole client once, since place moves without repainting.
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

void LibraryWindow::show(int showCommand) {
  if (m_hwnd == nullptr) return;
  ShowWindow(m_hwnd, showCommand);
  UpdateWindow(m_hwnd);
  SetFocus(filter.hwnd());
}

LRESULT CALLBACK LibraryWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // WM_NCCREATE arrives inside CreateWindowExW. The this pointer passed there is stored so later
    // messages find the object, and m_hwnd is set before CreateWindowExW returns.
    auto* window = static_cast<LibraryWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->m_hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<LibraryWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO comes earlier) and after onDestroyed clears the
  // pointer go to the default procedure.
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return window->handleMessage(message, wParam, lParam);
}

LRESULT LibraryWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = m_hwnd;
  switch (message) {
    case WM_COMMAND:
      onCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CONTEXTMENU:
      onContextMenu(reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_SIZE:
      // A minimized window has a zero client area, so the layout is kept as it was.
      if (wParam != SIZE_MINIMIZED) layout();
      return 0;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {scale(kLeastWidth), scale(kLeastHeight)};
      return 0;
    case WM_DROPFILES:
      onDroppedFiles(wParam);
      return 0;
    case WM_NEXTDLGCTL:
      onNextControl(wParam, lParam);
      return 0;
    case WM_TIMER:
      // The two timers are told apart by id and passed to the controller as Timer values.
      if (wParam == kRefreshTimer) m_controller.timerFired(library_window::Timer::Refresh);
      if (wParam == kGroupsTimer) m_controller.timerFired(library_window::Timer::Groups);
      return 0;
    case kCoreMessage:
      // wParam carries a library_window::Event for the controller.
      m_controller.take(static_cast<library_window::Event>(wParam));
      return 0;
    case WM_CLOSE:
      // Returning here keeps DefWindowProcW from destroying the window without onClose's steps.
      onClose();
      return 0;
    case WM_NCDESTROY:
      // After the handles are cleared, the message still goes on to DefWindowProcW.
      onDestroyed();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void LibraryWindow::onCommand(int id, int notification) {
  // Sort ids from the context menu and the Ctrl+digit keys are handled before the notification
  // check, whatever its code.
  if (id >= kSortFirstId && id < kSortFirstId + library_window::kColumnCount) {
    m_controller.sortBy(static_cast<library_window::Column>(id - kSortFirstId));
    return;
  }
  switch (id) {
    case IDOK:
    case IDCANCEL:
      // IsDialogMessageW in preTranslate sends Enter and Esc as IDOK and IDCANCEL.
      onDialogKey(id);
      return;
    case kFilterId:
    case kMinTotalId:
      // Each edit in either box refilters at once.
      if (notification == EN_CHANGE) m_controller.filterChanged();
      return;
    case kOnlyWithFiguresId:
      if (notification == BN_CLICKED) m_controller.filterChanged();
      return;
    case kFocusFilterId:
      SetFocus(filter.hwnd());
      // Selecting all the filter text lets typing replace it.
      SendMessageW(filter.hwnd(), EM_SETSEL, 0, -1);
      return;
    default:
      break;
  }
  // Buttons say BN_CLICKED (0), as menus and shortcuts say 0 or 1.
  if (notification != BN_CLICKED && notification != 1) return;
  switch (id) {
    case kMenuNewId: newLibrary(); break;
    case kMenuOpenId: chooseLibrary(); break;
    case kMenuImportId: importKeywords(); break;
    case kMenuExportId: exportShown(); break;
    case kMenuReportId: writeReport(); break;
    case kMenuQuitId: onClose(); break;
    case kNegativeAddId: addNegativeWord(); break;
    case kNegativeRemoveId: removeNegativeWord(); break;
    case kNegativeImportId: importNegativeWords(); break;
    case kWordsFileId: chooseRootsFile(library_window::RootsFile::Words); break;
    case kStopRootsFileId: chooseRootsFile(library_window::RootsFile::StopRoots); break;
    case kSeedsFileId: loadSeedsFromFile(); break;
    case kStartId: m_controller.startMining(); break;
    case kStopId: m_controller.stopMining(); break;
    case kJobCancelId: m_controller.cancelJob(); break;
    case kAddSelectedAsNegativeId: m_controller.addSelectedAsNegative(); break;
    case kAddTypedNegativeId: addTypedNegative(); break;
    case kMineFromSelectionId: m_controller.mineFromSelection(); break;
    case kCopyId: copySelection(); break;
    default: break;
  }
}

// Enter and Esc, as the dialog keys send them: Enter in the new negative
// word's box adds it; nothing else has a default button.
void LibraryWindow::onDialogKey(int id) {
  // Esc, and Enter anywhere else, do nothing.
  if (id == IDOK && GetFocus() == negativeInput.hwnd()) addNegativeWord();
}

LRESULT LibraryWindow::onNotify(const NMHDR& header) {
  LRESULT result = 0;
  // When the table handles a notification itself, its result is returned and nothing below runs.
  if (table.onNotify(header, result)) return result;
  if (header.hwndFrom == table.hwnd()) {
    if (header.code == LVN_COLUMNCLICK) {
      const int column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem;
      if (column >= 0 && column < library_window::kColumnCount) {
        m_controller.sortBy(static_cast<library_window::Column>(column));
      }
    }
    if (header.code == LVN_ITEMCHANGED) {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Only changes to the selected or focused bit count, not other state changes.
      if (((change.uNewState ^ change.uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)) != 0) {
        m_controller.currentRowChanged();
      }
    }
    return 0;
  }
  // While m_fillingGroups is true, changes are ignored. Otherwise only a row becoming selected,
  // not one being deselected, calls onGroupChosen.
  if (header.hwndFrom == groups.hwnd() && header.code == LVN_ITEMCHANGED && !m_fillingGroups) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if ((change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0) onGroupChosen();
  }
  return 0;
}

void LibraryWindow::onContextMenu(HWND from, LPARAM position) {
  if (from != table.hwnd()) return;
  // The coordinates are sign-extended through short, so positions left of or above the primary
  // monitor stay negative.
  POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  // -1 means the menu was asked for from the keyboard, not by a mouse click.
  if (position == -1) {
    // From the keyboard: under the focused row, or the table's corner.
    RECT row{};
    // LVM_GETITEMRECT reads which rectangle to return from left.
    row.left = LVIR_BOUNDS;
    const auto current = table.currentRow();
    if (current && SendMessageW(table.hwnd(), LVM_GETITEMRECT, static_cast<WPARAM>(*current),
                                reinterpret_cast<LPARAM>(&row))) {
      at = {row.left + scale(16), row.bottom};
    } else {
      at = {0, 0};
    }
    // Both choices are table client coordinates; TrackPopupMenu needs screen coordinates.
    ClientToScreen(table.hwnd(), &at);
  }
  const HMENU menu = makeContextMenu();
  // With m_hwnd as owner, the chosen item comes back as WM_COMMAND to onCommand, before
  // DestroyMenu runs.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hwnd, nullptr);
  DestroyMenu(menu);
}

void LibraryWindow::onDroppedFiles(WPARAM wParam) {
  const auto drop = reinterpret_cast<HDROP>(wParam);
  // shell32 only when a file is dropped: as an import it would cost every
  // start.
  static decltype(&::DragQueryFileW) query = nullptr;
  static decltype(&::DragFinish) finish = nullptr;
  // The two functions are bound on the first drop and kept in statics for later ones.
  if (query == nullptr || finish == nullptr) {
    void* shell = loadSystemLibrary(L"shell32.dll");
    if (!bindFunction(shell, "DragQueryFileW", query) || !bindFunction(shell, "DragFinish", finish)) return;
  }
  std::wstring file;
  // Only the first dropped file is used. A call without a buffer returns the name's length without
  // the terminating null.
  const UINT length = query(drop, 0, nullptr, 0);
  if (length > 0) {
    file.resize(length + 1);
    // The buffer has room for the null, and the count the second call returns trims it to the
    // name.
    file.resize(query(drop, 0, file.data(), length + 1));
  }
  // The drop handle is released whether or not a name was read.
  finish(drop);
  // An empty name opens nothing, and the controller's result is not shown here.
  if (!file.empty()) (void)m_controller.open(file);
}

void LibraryWindow::onNextControl(WPARAM wParam, LPARAM lParam) {
  // A multi-line box passes Tab on this way, as it would to a dialog.
  const HWND next = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                        : GetNextDlgTabItem(m_hwnd, GetFocus(), wParam != 0 ? TRUE : FALSE);
  // When LOWORD(lParam) is 0, a nonzero wParam asks for the previous control instead of the next.
  if (next != nullptr) SetFocus(next);
}

bool LibraryWindow::preTranslate(MSG& message) {
  // Only messages for this window or its children are handled; others go on to TranslateMessage.
  if (m_hwnd == nullptr || (message.hwnd != m_hwnd && IsChild(m_hwnd, message.hwnd) == FALSE)) return false;
  // Accelerators come first, so Ctrl+N and the others work even while an edit box has focus.
  if (m_accelerators != nullptr && TranslateAcceleratorW(m_hwnd, m_accelerators, &message) != 0) return true;
  if (message.message == WM_KEYDOWN) {
    // The high bit means the key is down now.
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (message.hwnd == table.hwnd() && control && message.wParam == 'C') {
      copySelection();
      return true;
    }
    if (message.hwnd == negativeList.hwnd() && message.wParam == VK_DELETE) {
      removeNegativeWord();
      return true;
    }
  }
  // IsDialogMessageW handles Tab and arrow navigation, and turns Enter and Esc into IDOK and
  // IDCANCEL.
  return IsDialogMessageW(m_hwnd, &message) != FALSE;
}

void LibraryWindow::onClose() {
  // m_closing makes a second request, such as Quit after WM_CLOSE, do nothing.
  if (m_hwnd == nullptr || m_closing) return;
  m_closing = true;
  // Out of sight at once: a run ends after the request it has in flight,
  // which may take a moment. Everything fetched is kept.
  ShowWindow(m_hwnd, SW_HIDE);
  m_controller.close();
  // DestroyWindow leads to WM_NCDESTROY and onDestroyed, which clears m_hwnd.
  DestroyWindow(m_hwnd);
  // WM_QUIT with 0 ends the message loop in runLibraryProgram with exit code 0.
  PostQuitMessage(0);
}

void LibraryWindow::onDestroyed() {
  m_closing = true;
  m_postTarget = nullptr;
  // With the user data cleared, windowProc sends any later message to DefWindowProcW.
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
  m_hwnd = nullptr;
  // The system destroys child windows with their parent, so each control only drops its stale
  // handle.
  for (Control* control : controls()) control->forget();
}

std::optional<std::filesystem::path> LibraryWindow::askFileToOpen(const std::vector<std::string_view>& types) {
  const auto chosen = chooseFileToOpen(m_hwnd, types);
  // Cancelling the dialog gives nullopt.
  if (!chosen) return std::nullopt;
  return chosen->path;
}

std::optional<std::filesystem::path> LibraryWindow::askFileToSave(const std::vector<std::string_view>& types,
                                                                  const std::vector<std::wstring_view>& extensions) {
  const auto chosen = chooseFileToSave(m_hwnd, types, extensions);
  if (!chosen) return std::nullopt;
  return chosen->path;
}

void LibraryWindow::openInBrowser(const std::filesystem::path& file) { shellOpen(file); }

}  // namespace quorvane
