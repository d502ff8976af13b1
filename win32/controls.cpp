/*
 * Thin wrappers over Win32 windows and common controls: helpers for the system font, the screen
 * DPI, window class registration and the program icon, and a Control base that holds an HWND. Each
 * control type picks its window class and styles, then hands them to Control::create, which makes
 * a visible child window; every other member works on that handle, so create has to come first.
 * The label is subclassed so that a press on it is sent to its parent as kLabelPressedMessage with
 * its control ID. The list view shows rows of two cells in report view.
 */
#include "win32/controls.h"

#include <commctrl.h>

#include <vector>

#include "win32/resources.h"

namespace quorvane {

// The message font from the nonclient metrics follows the user's display settings;
// DEFAULT_GUI_FONT stands in when that query fails. Bold only changes the weight, keeping face and
// size.
OwnedFont systemGuiFont(bool bold) {
  LOGFONTW font{};
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    font = metrics.lfMessageFont;
  } else {
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  }
  if (bold) font.lfWeight = FW_BOLD;
  return OwnedFont(CreateFontIndirectW(&font));
}

// LOGPIXELSY gives the vertical pixels per logical inch; a value of 0 or less falls back to
// USER_DEFAULT_SCREEN_DPI (96).
int screenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// A class already registered for this instance is left as it is, so calling this once per window
// is harmless. System colour brushes are given as the colour index plus one.
void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, name, &windowClass)) return;
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

// The metrics name the wanted size, such as SM_CXICON and SM_CYICON for the large icon or
// SM_CXSMICON and SM_CYSMICON for the small one.
OwnedIcon programIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return OwnedIcon(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUORVANE), IMAGE_ICON,
                                                 GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric),
                                                 LR_DEFAULTCOLOR)));
}

// The buffer has room for the terminating zero; it is then cut to the count actually copied, which
// can be shorter than the length asked for if the text changed in between.
std::wstring Control::text() const {
  const int length = GetWindowTextLengthW(m_hwnd);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(m_hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

void Control::setText(const std::wstring& text) { SetWindowTextW(m_hwnd, text.c_str()); }

// FALSE leaves repainting to the next normal redraw.
void Control::setFont(HFONT font) { SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

// The control ID travels in the HMENU argument, as Windows expects for child windows, and the
// module instance is taken from the parent.
void Control::create(HWND parent, int id, const wchar_t* className, DWORD style, DWORD extendedStyle, Place place,
                     const wchar_t* text) {
  m_hwnd = CreateWindowExW(extendedStyle, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                           place.width, place.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
}

void EditCtrl::create(HWND parent, int id, Place place, Kind kind, const wchar_t* text) {
  DWORD style = WS_TABSTOP | ES_LEFT;
  switch (kind) {
    case Kind::SingleLine:
      style |= ES_AUTOHSCROLL;
      break;
    case Kind::Lines:
      style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
      break;
    case Kind::LinesUnwrapped:
      // Wrapping a line costs time that grows with the square of its length
      // (each wrapped line is measured from the start of its paragraph): a
      // box that never wraps takes any text in linear time.
      style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL;
      break;
  }
  Control::create(parent, id, L"EDIT", style, WS_EX_CLIENTEDGE, place, text);
  // 0 lifts the limit to the most the control can hold (32 K characters
  // otherwise).
  SendMessageW(m_hwnd, EM_SETLIMITTEXT, 0, 0);
}

// An empty selection at the end makes EM_REPLACESEL insert there. This moves the user's caret and
// selection to the end, and FALSE keeps the insertion out of the undo buffer.
void EditCtrl::append(const std::wstring& text) {
  const LRESULT end = GetWindowTextLengthW(m_hwnd);
  SendMessageW(m_hwnd, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(m_hwnd, EM_SCROLLCARET, 0, 0);
  SendMessageW(m_hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void ButtonCtrl::create(HWND parent, int id, Place place, const wchar_t* caption) {
  Control::create(parent, id, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER, 0, place, caption);
}

void LabelCtrl::create(HWND parent, int id, Place place) {
  // SS_NOTIFY: without it the label lets mouse messages through to the window
  // beneath.
  Control::create(parent, id, L"STATIC", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOTIFY | SS_NOPREFIX, 0, place, L"");
  // Installed right after creation; WM_NCDESTROY below removes it when the window goes away.
  SetWindowSubclass(m_hwnd, subclassProc, 0, 0);
}

// Every message still reaches DefSubclassProc, so the static keeps its normal behaviour.
// SendMessageW is synchronous: the parent has handled the press before the label processes the
// click itself.
LRESULT CALLBACK LabelCtrl::subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a double-click
      SendMessageW(GetParent(hwnd), kLabelPressedMessage, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), 0);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, subclassProc, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// m_columns counts the inserted columns; it serves as each column's position and subitem index and
// bounds cellText. Background and text colours are set explicitly to white and black.
void ListViewCtrl::create(HWND parent, int id, Place place, std::span<const Column> columns) {
  Control::create(parent, id, WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                  WS_EX_CLIENTEDGE, place, L"");
  for (const Column& column : columns) {
    LVCOLUMNW header{};
    header.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    header.fmt = LVCFMT_LEFT;
    header.cx = column.width;
    header.pszText = const_cast<wchar_t*>(column.caption);
    header.iSubItem = m_columns;
    SendMessageW(m_hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(m_columns), reinterpret_cast<LPARAM>(&header));
    ++m_columns;
  }
  SendMessageW(m_hwnd, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
  SendMessageW(m_hwnd, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
  SendMessageW(m_hwnd, LVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
}

std::int32_t ListViewCtrl::rowCount() const {
  return static_cast<std::int32_t>(SendMessageW(m_hwnd, LVM_GETITEMCOUNT, 0, 0));
}

// Redraw is off while the rows change so the control does not repaint once per row, and
// LVM_SETITEMCOUNT reserves room for them in advance. Only cells[0] and cells[1] of each row are
// read. The index returned by LVM_INSERTITEMW places the second cell, and -1 ends the loop.
// Turning redraw back on does not repaint, hence the InvalidateRect.
void ListViewCtrl::replaceRows(std::span<const Row> rows) {
  SendMessageW(m_hwnd, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_hwnd, LVM_DELETEALLITEMS, 0, 0);
  SendMessageW(m_hwnd, LVM_SETITEMCOUNT, rows.size(), 0);
  int index = 0;
  for (const Row& row : rows) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(row.cells[0].c_str());
    index = static_cast<int>(SendMessageW(m_hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0) break;
    LVITEMW cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<wchar_t*>(row.cells[1].c_str());
    SendMessageW(m_hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
    ++index;
  }
  SendMessageW(m_hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

// Example: 300 characters of text with a 256-wide buffer copy 255, and 255 + 1 is not below 256,
// so the buffer doubles to 512; then 300 are copied and 301 < 512 returns them. A copy that fills
// the buffer cannot be told from a cut one, so it always grows.
std::wstring ListViewCtrl::cellText(std::int32_t row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns) return {};
  // The control copies at most the buffer's size less one: grow until the
  // text fits with room to spare.
  std::vector<wchar_t> buffer(256);
  for (;;) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto copied = static_cast<std::size_t>(
        SendMessageW(m_hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    if (copied + 1 < buffer.size()) return std::wstring(buffer.data(), copied);
    buffer.resize(buffer.size() * 2);
  }
}

// Starting from -1 searches from the first row; the result is -1 when nothing is selected.
std::int32_t ListViewCtrl::selectedRow() const {
  return static_cast<std::int32_t>(
      SendMessageW(m_hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
}

void ListViewCtrl::selectRow(std::int32_t row) {
  if (row < 0 || row >= rowCount()) return;
  // Some list views (Wine's) scroll the row that takes the focus into view:
  // put the view back where it was.
  const auto topBefore = SendMessageW(m_hwnd, LVM_GETTOPINDEX, 0, 0);
  const int leftBefore = GetScrollPos(m_hwnd, SB_HORZ);
  SendMessageW(m_hwnd, WM_SETREDRAW, FALSE, 0);
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  none.state = 0;
  // Index -1 clears selection and focus on every row before the chosen one gets both.
  SendMessageW(m_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  LVITEMW chosen{};
  chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(m_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&chosen));
  const auto topAfter = SendMessageW(m_hwnd, LVM_GETTOPINDEX, 0, 0);
  // Example: top row 10 before and 25 after with rows 20 pixels high scrolls by (10 - 25) * 20 =
  // -300 pixels, back 15 lines; report view scrolls vertically in whole lines.
  if (topAfter != topBefore) {
    RECT line{};
    line.left = LVIR_BOUNDS;
    SendMessageW(m_hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(topAfter), reinterpret_cast<LPARAM>(&line));
    SendMessageW(m_hwnd, LVM_SCROLL, 0, static_cast<LPARAM>((topBefore - topAfter) * (line.bottom - line.top)));
  }
  const int left = GetScrollPos(m_hwnd, SB_HORZ);
  // The horizontal scroll position and LVM_SCROLL's dx are both in pixels, so the difference
  // scrolls straight back.
  if (left != leftBefore) SendMessageW(m_hwnd, LVM_SCROLL, static_cast<WPARAM>(leftBefore - left), 0);
  SendMessageW(m_hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

}  // namespace quorvane
