#pragma once

// The main window as the commands see it: edit boxes, the label, the keyword
// list, a message box, the two waits and the shell's open, all in the
// commands' own terms. Each front end implements it with its real controls
// and converts between its controls' Unicode and these GBK texts, in one
// place, so a command is written once and runs in either.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "text/byte_text.h"

namespace quorvane {

// The three edit boxes, by role.
enum class EditBox {
  Seed,     // 编辑框_数据, the seed keyword
  Scratch,  // 编辑框1, holds the last recommended-word answer
  Results,  // 编辑框2, one word per line
};

// One row of the keyword list 超级列表框1: the number column and the keyword
// column.
struct ListRow {
  Text number;
  Text keyword;
};

class CommandWindow {
 public:
  virtual ~CommandWindow() = default;

  // The texts are GBK. The multi-line boxes use CR LF line ends; a CR or LF
  // that is not part of such a pair is kept as that byte.
  [[nodiscard]] virtual Text boxText(EditBox box) const = 0;
  virtual void setBoxText(EditBox box, std::string_view text) = 0;
  // Puts `text` at the end, scrolled into view, as an edit the user cannot
  // undo.
  virtual void appendToBox(EditBox box, std::string_view text) = 0;

  // The caption of 标签1.
  virtual void setLabelCaption(std::string_view text) = 0;

  // The keyword list. Rows are numbered from 0.
  [[nodiscard]] virtual std::int32_t rowCount() const = 0;
  // Deletes every row, then appends `rows` in order.
  virtual void replaceRows(std::span<const ListRow> rows) = 0;
  // The text of a cell (column 0 or 1); empty for a row that does not exist.
  [[nodiscard]] virtual Text cellText(std::int32_t row, int column) const = 0;
  // The selected row, or -1 when none is.
  [[nodiscard]] virtual std::int32_t selectedRow() const = 0;
  // Selects and focuses `row` without scrolling the list; a row that does
  // not exist leaves the selection as it was.
  virtual void selectRow(std::int32_t row) = 0;

  // A message box with an OK button, no owner, modal for the whole program.
  // Returns when the user presses OK, or at once once the program is closing.
  virtual void showMessage(std::string_view caption, std::string_view text) = 0;

  // The waits: each dispatches the events that arrive, so a click runs its
  // command nested in the waiting one. False once the program is closing:
  // the waiting command then returns without touching the window again.
  // pumpDelay waits at least `milliseconds` (nothing for 0 or less).
  [[nodiscard]] virtual bool pumpDelay(int milliseconds) = 0;
  [[nodiscard]] virtual bool processEvents() = 0;

  // The system shell's "open" on a local file; the result is not looked at.
  virtual void openInShell(const std::filesystem::path& file) = 0;
};

}  // namespace quorvane
