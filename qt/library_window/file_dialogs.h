#pragma once

// The window's file dialogs, with a seam for tests: a file answered in
// advance is taken instead of showing the dialog (an empty one is a Cancel).

#include <QString>

class QWidget;

namespace quorvane::library_window_qt {

[[nodiscard]] QString askOpenFile(QWidget* parent, const QString& caption, const QString& filters);
// `chosenFilter` receives the filter the user picked (for the export's type).
[[nodiscard]] QString askSaveFile(QWidget* parent, const QString& caption, const QString& filters,
                                  QString* chosenFilter = nullptr);

void answerNextFileDialog(const QString& file);

}  // namespace quorvane::library_window_qt
