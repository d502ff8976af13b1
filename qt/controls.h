#pragma once

// The two controls of the main window that plain Qt widgets do not quite make.

#include <QLabel>
#include <QPlainTextEdit>
#include <optional>

#include "text/byte_text.h"

namespace quorvane {

// A label that reports presses of the left mouse button (on the press, not the
// release).
class PressLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void leftButtonPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The scratch box: holds the last recommended-word answer between its request
// and its reading. Nobody sees it, and laying out a long single-line answer in
// a wrapping box costs more than all the rest of a Query, so while it does not
// have the keyboard focus it keeps the text as the commands wrote it and lays
// it out only when it gets the focus. With the focus, it is a plain edit box:
// what it shows, typing included, is what the commands read.
class ScratchBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;

  void setCommandText(Text text);
  [[nodiscard]] Text commandText() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  void showPending();

  std::optional<Text> m_pending;
};

}  // namespace quorvane
