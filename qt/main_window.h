#pragma once

// The one window of the program: its controls, their wiring, and the window
// as the commands see it.
//
// The controls keep the names the commands know them by, as members and as Qt
// object names. Two of them, the scratch box 编辑框1 and the keyword list
// 超级列表框1, sit to the right of the client area: the user never sees them,
// but the commands work through them all the same.

#include <QMargins>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "commands/command_window.h"
#include "commands/program.h"
#include "qt/controls.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace quorvane {

class MainWindow : public QWidget, public CommandWindow {
  Q_OBJECT
 public:
  // `programDirectory`: where a.txt, b.txt and about.html live, without a
  // trailing separator.
  explicit MainWindow(const QString& programDirectory);
  // `places`: where a.txt and b.txt, and where about.html, live.
  explicit MainWindow(ProgramPlaces places);
  ~MainWindow() override;

  // Shows the window centred on the primary screen with its outer size,
  // frame included, fixed at 277 x 413 (once a window manager has told the
  // frame, which it does after the window is mapped).
  void showCentred();

  // The program-wide values, shared by every command run from this window.
  [[nodiscard]] Program& program() { return m_program; }
  [[nodiscard]] const Program& program() const { return m_program; }
  [[nodiscard]] bool closing() const { return m_closing; }

  // The controls, in creation (and tab) order.
  QLineEdit* 编辑框_数据;
  QPushButton* 按钮1;
  QPushButton* 按钮2;
  QPlainTextEdit* 编辑框2;
  QPushButton* 按钮3;
  QPushButton* 按钮5;
  QPushButton* 按钮4;
  PressLabel* 标签1;
  ScratchBox* 编辑框1;
  QTreeWidget* 超级列表框1;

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

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void createControls();
  void initActionsConnections();
  // Makes the outer size 277 x 413 for the frame the window system reports
  // now, and centres the window again, when that frame has changed; true
  // when it had.
  bool fitToFrame();
  void centre();

  Program m_program;
  bool m_closing = false;
  bool m_shown = false;
  QMargins m_fittedFrame;
  // Looks at the frame for a while after the window is shown (see
  // showCentred).
  QTimer m_frameWatch;
  int m_frameLooks = 0;
};

}  // namespace quorvane
