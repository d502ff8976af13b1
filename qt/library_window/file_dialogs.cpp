/*
 * Wraps the Qt open and save dialogs so that a test can answer the next one in advance.
 * answerNextFileDialog stores one file, and the next request of either kind returns it instead of
 * showing a dialog.
 */
#include "qt/library_window/file_dialogs.h"

#include <QFileDialog>
#include <optional>

namespace quorvane::library_window_qt {
namespace {

std::optional<QString> g_nextAnswer;

std::optional<QString> takeAnswer() {
  std::optional<QString> answer = std::move(g_nextAnswer);
  // A moved-from optional still holds a value, so the reset is what makes each answer serve a
  // single dialog.
  g_nextAnswer.reset();
  return answer;
}

}  // namespace

QString askOpenFile(QWidget* parent, const QString& caption, const QString& filters) {
  if (auto answer = takeAnswer()) return *answer;
  return QFileDialog::getOpenFileName(parent, caption, {}, filters);
}

QString askSaveFile(QWidget* parent, const QString& caption, const QString& filters, QString* chosenFilter) {
  if (auto answer = takeAnswer()) return *answer;
  return QFileDialog::getSaveFileName(parent, caption, {}, filters, chosenFilter);
}

void answerNextFileDialog(const QString& file) { g_nextAnswer = file; }

}  // namespace quorvane::library_window_qt
