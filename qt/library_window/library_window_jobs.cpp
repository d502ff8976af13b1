// The library window's long work, as the user asks for it: the files the
// dialogs give, handed to the controller, which runs each job in the core.

#include <QFileInfo>
#include <QTreeWidget>

#include "library_window/texts.h"
#include "qt/library_window/file_dialogs.h"
#include "qt/library_window/library_window.h"
#include "qt/library_window/panels.h"
#include "qt/library_window/shown_text.h"

namespace quorvane::library_window_qt {
namespace texts = library_window::texts;

// The controller is given the item's top-level index. When the list loses its current item (for
// example, while it is being refilled), there is no item, and nothing is sent.
void LibraryWindow::groupChosen() {
  QTreeWidgetItem* item = groupsPanel->list->currentItem();
  if (item == nullptr) return;
  m_controller.groupChosen(static_cast<std::size_t>(groupsPanel->list->indexOfTopLevelItem(item)));
}

void LibraryWindow::chooseRootsFile(library_window::RootsFile which) {
  if (!m_commands.libraryOpen) return;
  // The dialog has no caption. One handler serves both buttons; `which` says which list the chosen
  // file becomes.
  const QString file = askOpenFile(this, QString(), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (!file.isEmpty()) m_controller.chooseRootsFile(which, toPath(file));
}

void LibraryWindow::seedsFromFile() {
  const QString file =
      askOpenFile(this, dialogCaption(texts::kSeedsFromFile), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (!file.isEmpty()) m_controller.seedsFromFile(toPath(file));
}

void LibraryWindow::importKeywords() {
  if (!m_controller.fileJobAllowed()) return;
  const QString file = askOpenFile(this, dialogCaption(texts::kImport), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (!file.isEmpty()) m_controller.importKeywords(toPath(file));
}

void LibraryWindow::exportRows() {
  if (!m_controller.fileJobAllowed()) return;
  const QString excel = qtText(texts::kExcelFiles);
  const QString csv = qtText(texts::kCsvFiles);
  QString chosen = excel;
  QString file = askSaveFile(this, dialogCaption(texts::kExport), excel + QStringLiteral(";;") + csv, &chosen);
  if (file.isEmpty()) return;
  // The file's extension says the form; without one, the dialog's type.
  const QString suffix = QFileInfo(file).suffix().toLower();
  library_window::ExportFormat format = library_window::ExportFormat::Xlsx;
  if (suffix == QLatin1String("csv")) {
    format = library_window::ExportFormat::Csv;
  } else if (suffix != QLatin1String("xlsx")) {
    format = chosen == csv ? library_window::ExportFormat::Csv : library_window::ExportFormat::Xlsx;
    file += format == library_window::ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
  }
  m_controller.exportRows(toPath(file), format);
}

void LibraryWindow::writeReport() {
  if (!m_controller.fileJobAllowed()) return;
  QString file = askSaveFile(this, dialogCaption(texts::kReport), qtText(texts::kHtmlFiles));
  if (file.isEmpty()) return;
  // ".html" is added only when the name has no extension, so "report.htm" is kept as typed.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".html");
  m_controller.writeReport(toPath(file));
}

}  // namespace quorvane::library_window_qt
