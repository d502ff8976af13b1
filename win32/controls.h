#pragma once

// The kinds of Win32 control the main window is made of, one small wrapper
// each: it holds the control's handle and offers what the window does with
// it, through the wide (W) functions. The controls are children of the main
// window and die with it; forget() drops a handle once they have.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "win32/handles.h"

namespace quorvane {

// The font the system uses for its own messages: the GUI font of the day,
// where DEFAULT_GUI_FONT is a bitmap-era relic. `bold` for headings.
[[nodiscard]] OwnedFont systemGuiFont(bool bold = false);
// The screen's dots per inch.
[[nodiscard]] int screenDpi();

// Registers a top-level window class of `name` (once per process), with the
// dialog's background and the arrow cursor.
void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure);
// The program's icon from its resources, at the size of the system metrics
// given (SM_CXICON / SM_CYICON, or the small ones).
[[nodiscard]] OwnedIcon programIcon(HINSTANCE instance, int widthMetric, int heightMetric);

// Left, top, width and height in the parent's client pixels.
struct Place {
  int left;
  int top;
  int width;
  int height;
};

// Sent by a LabelCtrl to its parent when the left mouse button goes down on
// it; wParam is the label's control id.
inline constexpr UINT kLabelPressedMessage = WM_APP + 1;

class Control {
 public:
  [[nodiscard]] HWND hwnd() const { return m_hwnd; }
  [[nodiscard]] std::wstring text() const;
  void setText(const std::wstring& text);
  void setFont(HFONT font);
  void forget() { m_hwnd = nullptr; }

 protected:
  void create(HWND parent, int id, const wchar_t* className, DWORD style, DWORD extendedStyle, Place place,
              const wchar_t* text);

  HWND m_hwnd = nullptr;
};

class EditCtrl : public Control {
 public:
  enum class Kind {
    SingleLine,      // scrolls horizontally
    Lines,           // wraps at its width, Enter inserts a line, vertical scroll bar
    LinesUnwrapped,  // a line goes on past the width, Enter inserts a line, no scroll bars
  };

  // Sunken edge and no length limit, whatever the kind.
  void create(HWND parent, int id, Place place, Kind kind, const wchar_t* text);
  // Puts `text` at the end, scrolls it into view, as an edit that cannot be
  // undone.
  void append(const std::wstring& text);
};

class ButtonCtrl : public Control {
 public:
  // A push button, caption centred, never a default button.
  void create(HWND parent, int id, Place place, const wchar_t* caption);
};

// A one-line label, left-aligned and vertically centred, that reports presses
// of the left mouse button to its parent (kLabelPressedMessage): on the press,
// not the release.
class LabelCtrl : public Control {
 public:
  void create(HWND parent, int id, Place place);

 private:
  static LRESULT CALLBACK subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
};

// A report-style list view with single selection and a header.
class ListViewCtrl : public Control {
 public:
  struct Column {
    const wchar_t* caption;
    int width;
  };
  struct Row {
    std::wstring cells[2];
  };

  void create(HWND parent, int id, Place place, std::span<const Column> columns);
  [[nodiscard]] std::int32_t rowCount() const;
  // Deletes every row, then appends `rows`.
  void replaceRows(std::span<const Row> rows);
  // Empty for a row or column that does not exist.
  [[nodiscard]] std::wstring cellText(std::int32_t row, int column) const;
  // -1 when no row is selected.
  [[nodiscard]] std::int32_t selectedRow() const;
  // Selects and focuses `row` alone, without scrolling; a row that does not
  // exist leaves the selection as it was.
  void selectRow(std::int32_t row);

 private:
  int m_columns = 0;
};

}  // namespace quorvane
