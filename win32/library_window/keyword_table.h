#pragma once

// The library window's keyword table: a report-style list view that holds no
// rows of its own (LVS_OWNERDATA). It asks KeywordRows for the rows it is
// about to draw (LVN_ODCACHEHINT) and for each cell as it draws it
// (LVN_GETDISPINFO), so a million keywords cost it no more than a screenful.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "library_window/keyword_rows.h"
#include "win32/controls.h"

namespace quorvane {

class KeywordTable : public Control {
 public:
  // The columns of library_window::texts::kColumns, widths for 96 dots per
  // inch scaled to `dpi`.
  void create(HWND parent, int id, int dpi);

  // The rows to show; null for none (no library open). The table reads them
  // on every draw, so they must outlive their use here.
  void setRows(library_window::KeywordRows* rows);
  // The shown rows have changed: takes their count. `fromTheTop` for a new
  // filter or order, whose rows have nothing to do with the old ones: the
  // selection goes and the table shows its first row. Otherwise (new
  // keywords filed, say) the view stays where it was.
  void rowsChanged(bool fromTheTop);
  // The sort arrow on the ordering column's header.
  void showOrder(const library_window::RowOrder& order);

  // The list view's notifications (sent to the parent): true when handled
  // (a change of a row's state is left to the window as well).
  bool onNotify(const NMHDR& header, LRESULT& result);

  [[nodiscard]] std::uint64_t rowCount() const;
  // The selected rows' indexes, first to last.
  [[nodiscard]] std::vector<std::uint64_t> selectedRows() const;
  // The focused row, when it is also selected.
  [[nodiscard]] std::optional<std::uint64_t> currentRow() const;
  // Selects `row` alone, focused and scrolled into view.
  void selectRow(std::uint64_t row);

 private:
  library_window::KeywordRows* m_rows = nullptr;
  int m_focused = -1;  // the focused row, -1 for none
};

}  // namespace quorvane
