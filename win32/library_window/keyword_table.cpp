#include "win32/library_window/keyword_table.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string>

#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "win32/library_window/shown_text.h"

namespace quorvane {
namespace {

using library_window::Column;
using library_window::kColumnCount;
namespace texts = library_window::texts;

constexpr std::array<int, kColumnCount> kColumnWidths = {240, 180, 90, 100, 96, 130};

bool isFigure(int column) {
  return column == static_cast<int>(Column::Today) || column == static_cast<int>(Column::Total);
}

std::wstring cellText(const library_window::ShownRow& row, int column) {
  switch (static_cast<Column>(column)) {
    case Column::Keyword:
      return wide(row.keyword);
    case Column::Parent:
      return wide(row.parent);
    case Column::Today:
      return row.hasFigures ? wide(library_window::grouped(row.today)) : std::wstring();
    case Column::Total:
      return row.hasFigures ? wide(library_window::grouped(row.total)) : std::wstring();
    case Column::Day:
      return wide(row.day);
    case Column::FirstSeen:
      return wide(row.firstSeen);
  }
  return {};
}

}  // namespace

void KeywordTable::create(HWND parent, int id, int dpi) {
  Control::create(parent, id, WC_LISTVIEWW,
                  WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, {0, 0, 0, 0},
                  L"");
  SendMessageW(m_hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP);
  for (int column = 0; column < kColumnCount; ++column) {
    const std::wstring caption = wide(texts::kColumns[static_cast<std::size_t>(column)]);
    LVCOLUMNW header{};
    header.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    // The first column of a list view is always left-aligned.
    header.fmt = isFigure(column) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    header.cx = MulDiv(kColumnWidths[static_cast<std::size_t>(column)], dpi, USER_DEFAULT_SCREEN_DPI);
    header.pszText = const_cast<wchar_t*>(caption.c_str());
    header.iSubItem = column;
    SendMessageW(m_hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&header));
  }
}

void KeywordTable::setRows(library_window::KeywordRows* rows) {
  m_rows = rows;
  rowsChanged(true);
}

void KeywordTable::rowsChanged(bool fromTheTop) {
  const std::uint64_t count = m_rows != nullptr ? m_rows->counts().shown : 0;
  if (fromTheTop) {
    // No rows, then the new count: the selection and the focus go with the
    // rows, at once. Some list views (Wine's) visit every row of the table
    // to change all rows' state (item -1), a million of them after each
    // keystroke of the filter.
    SendMessageW(m_hwnd, LVM_SETITEMCOUNT, 0, 0);
    m_focused = -1;
    SendMessageW(m_hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
    if (count > 0) SendMessageW(m_hwnd, LVM_ENSUREVISIBLE, 0, FALSE);
  } else {
    SendMessageW(m_hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOSCROLL);
    if (m_focused >= 0 && static_cast<std::uint64_t>(m_focused) >= count) m_focused = -1;
  }
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void KeywordTable::showOrder(const library_window::RowOrder& order) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(m_hwnd, LVM_GETHEADER, 0, 0));
  for (int column = 0; column < kColumnCount; ++column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (order.column && static_cast<int>(*order.column) == column) {
      item.fmt |= order.descending ? HDF_SORTDOWN : HDF_SORTUP;
    }
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
  }
}

bool KeywordTable::onNotify(const NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != m_hwnd) return false;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) break;
      item.pszText[0] = L'\0';
      if (m_rows == nullptr || item.iItem < 0 || static_cast<std::uint64_t>(item.iItem) >= m_rows->counts().shown) {
        break;
      }
      const std::wstring text = cellText(m_rows->row(static_cast<std::uint64_t>(item.iItem)), item.iSubItem);
      lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
      break;
    }
    case LVN_ODCACHEHINT: {
      const auto& hint = reinterpret_cast<const NMLVCACHEHINT&>(header);
      if (m_rows == nullptr || hint.iFrom < 0 || hint.iTo < hint.iFrom) break;
      const std::uint64_t shown = m_rows->counts().shown;
      if (static_cast<std::uint64_t>(hint.iFrom) >= shown) break;
      const std::uint64_t last = std::min<std::uint64_t>(static_cast<std::uint64_t>(hint.iTo), shown - 1);
      m_rows->prepareRows(static_cast<std::uint64_t>(hint.iFrom), last);
      break;
    }
    case LVN_ITEMCHANGED: {
      // The focused row, kept here: asking the list view for it walks the
      // rows from the first in some list views (Wine's).
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if ((change.uChanged & LVIF_STATE) == 0) return false;
      if (change.iItem < 0) {
        if ((change.uOldState & LVIS_FOCUSED) != 0 && (change.uNewState & LVIS_FOCUSED) == 0) m_focused = -1;
      } else if ((change.uNewState & LVIS_FOCUSED) != 0) {
        m_focused = change.iItem;
      } else if ((change.uOldState & LVIS_FOCUSED) != 0 && m_focused == change.iItem) {
        m_focused = -1;
      }
      // The window looks at the change too.
      return false;
    }
    case LVN_ODFINDITEMW:
      // Typing to find a row would read the whole library on this thread:
      // the filter box is the way to find one.
      result = -1;
      return true;
    default:
      return false;
  }
  result = 0;
  return true;
}

std::uint64_t KeywordTable::rowCount() const {
  return static_cast<std::uint64_t>(SendMessageW(m_hwnd, LVM_GETITEMCOUNT, 0, 0));
}

std::vector<std::uint64_t> KeywordTable::selectedRows() const {
  std::vector<std::uint64_t> rows;
  const auto selected = static_cast<std::size_t>(SendMessageW(m_hwnd, LVM_GETSELECTEDCOUNT, 0, 0));
  int at = -1;
  // Each step may walk the rows up to the next selected one: no further
  // than the last.
  while (rows.size() < selected) {
    at = static_cast<int>(SendMessageW(m_hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(at), MAKELPARAM(LVNI_SELECTED, 0)));
    if (at < 0) break;
    rows.push_back(static_cast<std::uint64_t>(at));
  }
  return rows;
}

std::optional<std::uint64_t> KeywordTable::currentRow() const {
  if (m_focused >= 0 && static_cast<std::uint64_t>(m_focused) < rowCount() &&
      (SendMessageW(m_hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(m_focused), LVIS_SELECTED) & LVIS_SELECTED) != 0) {
    return static_cast<std::uint64_t>(m_focused);
  }
  if (SendMessageW(m_hwnd, LVM_GETSELECTEDCOUNT, 0, 0) == 0) return std::nullopt;
  const int selected = static_cast<int>(
      SendMessageW(m_hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
  if (selected >= 0) return static_cast<std::uint64_t>(selected);
  return std::nullopt;
}

void KeywordTable::selectRow(std::uint64_t row) {
  if (row >= rowCount()) return;
  const LRESULT count = SendMessageW(m_hwnd, LVM_GETITEMCOUNT, 0, 0);
  SendMessageW(m_hwnd, LVM_SETITEMCOUNT, 0, 0);
  m_focused = -1;
  SendMessageW(m_hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
  LVITEMW chosen{};
  chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(m_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&chosen));
  SendMessageW(m_hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

}  // namespace quorvane
