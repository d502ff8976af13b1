#include "qt/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace quorvane {

void waitDispatching(int milliseconds) {
  // A loop of our own, ended by a precise timer: it blocks on the event queue
  // between events, so a long-tail run does not hold a core busy. A nested
  // wait that outlasts this one ends this loop only once control is back here.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void dispatchPending() { QCoreApplication::processEvents(); }

void showMessageBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace quorvane
