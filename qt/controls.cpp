#include "qt/controls.h"

#include <QMouseEvent>

#include "qt/widget_text.h"

namespace quorvane {

void PressLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit leftButtonPressed();
  QLabel::mousePressEvent(event);
}

void ScratchBox::setCommandText(Text text) {
  m_pending = std::move(text);
  // The user may be typing here: the box must show at once what the
  // commands will read, or the next keystrokes land in a text nobody reads.
  if (hasFocus()) {
    showPending();
  } else if (!document()->isEmpty()) {
    clear();
  }
}

Text ScratchBox::commandText() const { return m_pending ? *m_pending : toCommandText(toPlainText()); }

void ScratchBox::focusInEvent(QFocusEvent* event) {
  showPending();
  QPlainTextEdit::focusInEvent(event);
}

void ScratchBox::showPending() {
  if (!m_pending) return;
  setPlainText(toWidgetText(*m_pending));
  m_pending.reset();
}

}  // namespace quorvane
