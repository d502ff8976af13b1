#pragma once

// The one window of the program: its controls, their wiring, and the window
// as the commands see it.
//
// The controls keep the names the commands know them by. Two of them, the
// scratch box 编辑框1 and the keyword list 超级列表框1, sit to the right of
// the client area: the user never sees them, but the commands work through
// them all the same.

#include <windows.h>

#include <array>
#include <cstddef>
#include <filesystem>

#include "commands/command_window.h"
#include "commands/program.h"
#include "os/program_places.h"
#include "win32/controls.h"
#include "win32/event_wait.h"
#include "win32/handles.h"

namespace quorvane {

class MainWindow : public CommandWindow, public MessageFilter {
 public:
  // Creates the window hidden, with all its controls. `places`: where a.txt,
  // b.txt and about.html live, without a trailing separator.
  MainWindow(HINSTANCE instance, ProgramPlaces places);
  // Everything in the one folder `directory`, as beside the program.
  MainWindow(HINSTANCE instance, const std::filesystem::path& directory)
      : MainWindow(instance, ProgramPlaces{directory, directory}) {}
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window centred on the primary monitor's work area.
  void showCentred(int showCommand = SW_SHOWNORMAL);

  [[nodiscard]] HWND hwnd() const { return m_hwnd; }
  // The program-wide values, shared by every command run from this window.
  [[nodiscard]] Program& program() { return m_program; }
  [[nodiscard]] const Program& program() const { return m_program; }
  [[nodiscard]] bool closing() const { return m_closing; }

  // The controls, in creation (and tab) order.
  EditCtrl 编辑框_数据;
  ButtonCtrl 按钮1;
  ButtonCtrl 按钮2;
  EditCtrl 编辑框2;
  ButtonCtrl 按钮3;
  ButtonCtrl 按钮5;
  ButtonCtrl 按钮4;
  LabelCtrl 标签1;
  EditCtrl 编辑框1;
  ListViewCtrl 超级列表框1;

  // Control ids; none is IDOK or IDCANCEL, which the dialog keys send.
  enum ControlId : int {
    kSeedId = 101,
    kQueryId,
    kAboutId,
    kResultsId,
    kLongTailId,
    kStopId,
    kSaveId,
    kLabelId,
    kScratchId,
    kListId,
  };

  // CommandWindow
  [[nodiscard]] Text boxText(EditBox box) const override;
  void setBoxText(EditBox box, std::string_view text) override;
  void appendToBox(EditBox box, std::string_view text) override;
  void setLabelCaption(std::string_view text) override;
  [[nodiscard]] std::int32_t rowCount() const override;
  void replaceRows(std::span<const ListRow> rows) override;
  [[nodiscard]] Text cellText(std::int32_t row, int column) const override;
  [[nodiscard]] std::int32_t selectedRow() const override;
  void selectRow(std::int32_t row) override;
  void showMessage(std::string_view caption, std::string_view text) override;
  [[nodiscard]] bool pumpDelay(int milliseconds) override;
  [[nodiscard]] bool processEvents() override;
  void openInShell(const std::filesystem::path& file) override;

  // MessageFilter: Esc closes the window from every control; Tab moves
  // between the controls; Enter starts nothing.
  bool preTranslate(MSG& message) override;
  [[nodiscard]] bool closed() const override { return m_closing; }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void createControls();
  [[nodiscard]] std::array<Control*, 10> controls();
  [[nodiscard]] Place scaled(Place place) const;
  void onCommand(int id, int notification);
  LRESULT onNotify(const NMHDR& header);
  void onLabelPressed();
  LRESULT onEditColour(HDC dc);
  LRESULT onLabelColour(HDC dc);
  void onNextControl(WPARAM wParam, LPARAM lParam);
  void onClose();
  void onDestroyed();
  [[nodiscard]] static std::size_t longestShownLine(EditBox which);
  [[nodiscard]] EditCtrl* box(EditBox which);
  [[nodiscard]] const EditCtrl* box(EditBox which) const;

  HWND m_hwnd = nullptr;
  int m_dpi = USER_DEFAULT_SCREEN_DPI;
  OwnedFont m_font;
  OwnedIcon m_bigIcon;
  OwnedIcon m_smallIcon;
  Program m_program;
  bool m_closing = false;
};

}  // namespace quorvane
