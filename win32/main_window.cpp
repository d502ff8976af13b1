#include "win32/main_window.h"

#include <commctrl.h>

#include <array>
#include <vector>

#include "commands/commands.h"
#include "win32/resources.h"
#include "win32/shell_open.h"
#include "win32/widget_text.h"

namespace quorvane {
namespace {

constexpr wchar_t kWindowClass[] = L"QuorvaneMainWindow";
constexpr int kOuterWidth = 277;
constexpr int kOuterHeight = 413;
constexpr int kListColumnWidth = 50;

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, ProgramPlaces places)
    : m_dpi(screenDpi()),
      m_font(systemGuiFont()),
      m_bigIcon(programIcon(instance, SM_CXICON, SM_CYICON)),
      m_smallIcon(programIcon(instance, SM_CXSMICON, SM_CYSMICON)),
      m_program(*this, std::move(places)) {
  registerWindowClass(instance, kWindowClass, windowProc);
  const Place outer = scaled({0, 0, kOuterWidth, kOuterHeight});
  // A fixed frame with caption, system menu, minimise and close: no sizing
  // border and no maximise box.
  CreateWindowExW(0, kWindowClass, L"Quorvane", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                  CW_USEDEFAULT, CW_USEDEFAULT, outer.width, outer.height, nullptr, nullptr, instance, this);
  if (m_hwnd == nullptr) return;
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon.get()));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon.get()));
  createControls();
}

MainWindow::~MainWindow() {
  // Gone without closing (a test's window, say): no quit for the loop.
  if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
}

std::array<Control*, 10> MainWindow::controls() {
  return {&编辑框_数据, &按钮1, &按钮2, &编辑框2, &按钮3, &按钮5, &按钮4, &标签1, &编辑框1, &超级列表框1};
}

Place MainWindow::scaled(Place place) const {
  // Places are given for 96 dots per inch; the font grows with the system's
  // setting, so the controls grow with it.
  const auto scale = [this](int value) { return MulDiv(value, m_dpi, USER_DEFAULT_SCREEN_DPI); };
  return {scale(place.left), scale(place.top), scale(place.width), scale(place.height)};
}

void MainWindow::createControls() {
  编辑框_数据.create(m_hwnd, kSeedId, scaled({10, 15, 94, 24}), EditCtrl::Kind::SingleLine, L"Belmoth");
  按钮1.create(m_hwnd, kQueryId, scaled({114, 11, 70, 29}), L"查询");
  按钮2.create(m_hwnd, kAboutId, scaled({192, 10, 70, 29}), L"关于");
  编辑框2.create(m_hwnd, kResultsId, scaled({10, 49, 256, 248}), EditCtrl::Kind::Lines, L"");
  按钮3.create(m_hwnd, kLongTailId, scaled({16, 312, 70, 29}), L"长尾关键词");
  按钮5.create(m_hwnd, kStopId, scaled({102, 312, 70, 29}), L"停止获取");
  按钮4.create(m_hwnd, kSaveId, scaled({192, 312, 70, 29}), L"保存数据");
  标签1.create(m_hwnd, kLabelId, scaled({8, 353, 272, 16}));
  // The scratch box takes whole answers, often one line of hundreds of
  // kilobytes. It lies out of sight, so whether it wraps shows nowhere; it
  // does not, and so takes any answer in linear time.
  编辑框1.create(m_hwnd, kScratchId, scaled({440, 96, 88, 64}), EditCtrl::Kind::LinesUnwrapped, L"");
  const std::array<ListViewCtrl::Column, 2> columns{{{L"序号", MulDiv(kListColumnWidth, m_dpi, USER_DEFAULT_SCREEN_DPI)},
                                                     {L"关键词", MulDiv(kListColumnWidth, m_dpi, USER_DEFAULT_SCREEN_DPI)}}};
  超级列表框1.create(m_hwnd, kListId, scaled({520, 248, 100, 100}), columns);

  for (Control* control : controls()) control->setFont(m_font.get());
}

void MainWindow::showCentred(int showCommand) {
  if (m_hwnd == nullptr) return;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer{};
  GetWindowRect(m_hwnd, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  SetWindowPos(m_hwnd, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(m_hwnd, showCommand);
  UpdateWindow(m_hwnd);
  SetFocus(编辑框_数据.hwnd());
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->m_hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return window->handleMessage(message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = m_hwnd;
  switch (message) {
    case WM_COMMAND:
      onCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case kLabelPressedMessage:
      onLabelPressed();
      return 0;
    case WM_CTLCOLOREDIT:
      return onEditColour(reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == 标签1.hwnd()) return onLabelColour(reinterpret_cast<HDC>(wParam));
      break;
    case WM_NEXTDLGCTL:
      onNextControl(wParam, lParam);
      return 0;
    case WM_CLOSE:
      onClose();
      return 0;
    case WM_NCDESTROY:
      onDestroyed();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void MainWindow::onCommand(int id, int notification) {
  if (id == IDCANCEL) {
    onClose();
    return;
  }
  if (notification != BN_CLICKED) return;
  switch (id) {
    case kQueryId:
      runGuarded(m_program, runQuery);
      break;
    case kAboutId:
      runGuarded(m_program, openWebPage);
      break;
    case kLongTailId:
      runGuarded(m_program, crawlStep);
      break;
    case kSaveId:
      runGuarded(m_program, saveResults);
      break;
    case kStopId:
      runGuarded(m_program, stopCrawl);
      break;
    default:
      // IDOK from Enter among others: there is no default button.
      break;
  }
}

LRESULT MainWindow::onNotify(const NMHDR& header) {
  if (header.idFrom == kListId && header.code == LVN_ITEMACTIVATE) {
    runGuarded(m_program, [](Program& program) { (void)fetchItemWords(program); });
  }
  return 0;
}

void MainWindow::onLabelPressed() { runGuarded(m_program, openWebPage); }

LRESULT MainWindow::onEditColour(HDC dc) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

LRESULT MainWindow::onLabelColour(HDC dc) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void MainWindow::onNextControl(WPARAM wParam, LPARAM lParam) {
  // A multi-line edit box passes Tab on this way, as it would to a dialog.
  const HWND next = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                        : GetNextDlgTabItem(m_hwnd, GetFocus(), wParam != 0 ? TRUE : FALSE);
  if (next != nullptr) SetFocus(next);
}

void MainWindow::onClose() {
  if (m_hwnd == nullptr) return;
  // Every wait sees the flag at once and its command returns without
  // touching the window again; the quit ends the program's loop.
  m_closing = true;
  DestroyWindow(m_hwnd);
  PostQuitMessage(0);
}

void MainWindow::onDestroyed() {
  m_closing = true;
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
  m_hwnd = nullptr;
  for (Control* control : controls()) control->forget();
}

bool MainWindow::preTranslate(MSG& message) {
  if (m_hwnd == nullptr || (message.hwnd != m_hwnd && IsChild(m_hwnd, message.hwnd) == FALSE)) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    onClose();
    return true;
  }
  // The list activates its focused row on Enter itself; the dialog keys
  // would take Enter for a default button instead.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && message.hwnd == 超级列表框1.hwnd()) {
    return false;
  }
  return IsDialogMessageW(m_hwnd, &message) != FALSE;
}

EditCtrl* MainWindow::box(EditBox which) {
  switch (which) {
    case EditBox::Seed:
      return &编辑框_数据;
    case EditBox::Scratch:
      return &编辑框1;
    case EditBox::Results:
      return &编辑框2;
  }
  return nullptr;
}

const EditCtrl* MainWindow::box(EditBox which) const { return const_cast<MainWindow*>(this)->box(which); }

Text MainWindow::boxText(EditBox which) const {
  const EditCtrl* edit = box(which);
  return edit != nullptr ? toCommandText(edit->text()) : Text();
}

// The multi-line boxes take long lines in pieces (widget_text.h says why),
// of lengths measured under Wine: a 100,000-character word shows in the
// results box, which wraps, in about the time of its wrapped lines, and a
// 10,000-word answer goes into the scratch box, which does not, in a fifth
// of the time it takes as one line. No keyword comes near either length.
std::size_t MainWindow::longestShownLine(EditBox which) {
  constexpr std::size_t kLongestWrappedLine = 256;
  constexpr std::size_t kLongestUnwrappedLine = 4096;
  switch (which) {
    case EditBox::Seed:
      return 0;
    case EditBox::Scratch:
      return kLongestUnwrappedLine;
    case EditBox::Results:
      return kLongestWrappedLine;
  }
  return 0;
}

void MainWindow::setBoxText(EditBox which, std::string_view text) {
  if (EditCtrl* edit = box(which)) edit->setText(toWidgetText(text, longestShownLine(which)));
}

void MainWindow::appendToBox(EditBox which, std::string_view text) {
  if (text.empty()) return;
  if (EditCtrl* edit = box(which)) edit->append(toWidgetText(text, longestShownLine(which)));
}

void MainWindow::setLabelCaption(std::string_view text) { 标签1.setText(toWidgetText(text)); }

std::int32_t MainWindow::rowCount() const { return 超级列表框1.rowCount(); }

void MainWindow::replaceRows(std::span<const ListRow> rows) {
  std::vector<ListViewCtrl::Row> shown;
  shown.reserve(rows.size());
  for (const ListRow& row : rows) shown.push_back({{toWidgetText(row.number), toWidgetText(row.keyword)}});
  超级列表框1.replaceRows(shown);
}

Text MainWindow::cellText(std::int32_t row, int column) const {
  return toCommandText(超级列表框1.cellText(row, column));
}

std::int32_t MainWindow::selectedRow() const { return 超级列表框1.selectedRow(); }

void MainWindow::selectRow(std::int32_t row) { 超级列表框1.selectRow(row); }

void MainWindow::showMessage(std::string_view caption, std::string_view text) {
  // After the window has closed the program is on its way out: a box now
  // would only flash, or hold the exit up.
  if (m_closing) return;
  showMessageBox(toWidgetText(caption), toWidgetText(text));
}

bool MainWindow::pumpDelay(int milliseconds) {
  if (m_closing) return false;
  if (milliseconds <= 0) return true;
  return waitDispatching(milliseconds, *this) && !m_closing;
}

bool MainWindow::processEvents() {
  if (m_closing) return false;
  return dispatchPending(*this) && !m_closing;
}

void MainWindow::openInShell(const std::filesystem::path& file) {
  shellOpen(file);
}

}  // namespace quorvane
