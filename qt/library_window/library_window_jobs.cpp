// The library window's long work: the groups, mining, and export, import and
// the report. Each runs in the core on a thread of its own; these functions
// start it, take what it announces on the window's thread, and show it.

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "files/word_list_file.h"
#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "qt/library_window/file_dialogs.h"
#include "qt/library_window/library_window.h"
#include "qt/library_window/panels.h"
#include "qt/library_window/shown_text.h"

namespace quorvane::library_window_qt {
namespace texts = library_window::texts;
// Groups ------------------------------------------------------------------

void LibraryWindow::groupsWanted() {
  // While a group is chosen the table shows that group alone; the list keeps
  // the groups it had, so that another can be chosen.
  if (!m_rows || m_rows->filter().group) return;
  if (!m_mining && sameRowsAsGrouped()) return;
  if (!m_groupsTimer.isActive()) m_groupsTimer.start(m_mining ? library_window::kGroupsDelayWhileMining : library_window::kGroupsDelay);
}

bool LibraryWindow::sameRowsAsGrouped() const {
  // A sort changes neither the filter nor the counts. A miner's new figures
  // may change neither either, which is why a running miner always recounts.
  if (!m_groupedFilter || *m_groupedFilter != m_rows->filter()) return false;
  const library_window::RowCounts now = m_rows->counts();
  return !now.loading && !m_groupedCounts.loading && now.shown == m_groupedCounts.shown &&
         now.inLibrary == m_groupedCounts.inLibrary && now.hidden == m_groupedCounts.hidden;
}

void LibraryWindow::startGroups() {
  if (!m_rows || !m_document) return;
  if (m_groups) {
    m_groupsStale = true;
    return;
  }
  m_groupsStale = false;
  m_groupedFilter = m_rows->filter();
  m_groupedCounts = m_rows->counts();
  m_groups = library_window::startGroups(m_document->file(), m_rows->shownIds(), notifier(&LibraryWindow::takeGroups));
}

void LibraryWindow::takeGroups() {
  if (!m_groups) return;
  const library_window::JobState state = m_groups->state();
  if (!state.finished) return;
  if (state.error.empty() && !state.cancelled) {
    groupsPanel->setGroups(m_groups->groups(), m_rows ? m_rows->filter().group : std::nullopt);
  } else {
    m_groupedFilter.reset();  // nothing shown of these rows yet
    if (!state.error.empty()) statusBar()->showMessage(qtText(state.error), kStatusMessageMs);
  }
  m_groups.reset();
#ifdef __GLIBC__
  // Cutting a million keywords into roots takes tens of MiB that the job has
  // given back by now; hand them to the system rather than keep them.
  malloc_trim(0);
#endif
  if (m_groupsStale) groupsWanted();
}

void LibraryWindow::groupChosen() {
  if (!m_rows) return;
  const QTreeWidgetItem* item = groupsPanel->list->currentItem();
  library_window::RowFilter filter = m_rows->filter();
  if (item != nullptr && item->data(0, Qt::UserRole).isValid()) {
    filter.group = utf8(item->data(0, Qt::UserRole).toString());
  } else {
    filter.group.reset();
  }
  if (filter == m_rows->filter()) return;
  m_scrollToTop = true;
  m_followId.reset();
  m_rows->setFilter(std::move(filter));
}

void LibraryWindow::chooseRootsFile(const std::string& setting) {
  if (!m_document) return;
  const QString file = askOpenFile(this, QString(), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  if (!guarded([&] { m_document->setSetting(setting, utf8(file)); })) return;
  m_groupedFilter.reset();  // the same rows, cut with other words
  groupsWanted();
}

// Mining ------------------------------------------------------------------

void LibraryWindow::startMining() {
  if (!m_document) {
    showError(qtText(texts::kNoLibrary));
    return;
  }
  if (m_mining) return;
  // Without seeds the job ends at once and says why.
  library_window::MiningSettings settings = miningPanel->settings();
  settings.host = m_miningHost;
  miningPanel->showProgress({});
  m_mining = std::make_unique<library_window::MiningJob>(m_document->file(), std::move(settings),
                                                         notifier(&LibraryWindow::takeMiningProgress));
  miningPanel->setRunning(true);
  m_refreshTimer.start();
  updateActions();
}

void LibraryWindow::stopMining() {
  if (!m_mining) return;
  m_mining->stop();
  // Until the request in flight is back; then the run reports its end.
  miningPanel->stop->setEnabled(false);
}

void LibraryWindow::takeMiningProgress() {
  if (!m_mining) return;
  const library_window::MiningProgress progress = m_mining->progress();
  miningPanel->showProgress(progress);
  if (!progress.finished) return;
  m_mining.reset();
  m_refreshTimer.stop();
  miningPanel->setRunning(false);
  updateActions();
  if (m_rows) m_rows->refresh();
  statusBar()->showMessage(qtText(library_window::miningEnded(progress)), kStatusMessageMs);
  if (!progress.message.empty()) showError(qtText(progress.message));
}

void LibraryWindow::seedsFromFile() {
  const QString file =
      askOpenFile(this, dialogCaption(texts::kSeedsFromFile), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  const files::SeedsReading reading = files::readSeedsFile(toPath(file).string());
  if (!reading.error.empty()) {
    showError(file + QStringLiteral(": ") + qtText(reading.error));
    return;
  }
  QStringList seeds;
  for (const std::string& seed : reading.seeds) seeds << qtText(seed);
  miningPanel->seeds->setPlainText(seeds.join(QLatin1Char('\n')));
}

// Export, import, report ----------------------------------------------------

void LibraryWindow::importKeywords() {
  if (!m_document || m_job) return;
  const QString file = askOpenFile(this, dialogCaption(texts::kImport), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  startJob(library_window::startImport(m_document->file(), toPath(file), notifier(&LibraryWindow::takeJobState)),
           [this] {
             if (m_rows) m_rows->refresh();
           });
}

void LibraryWindow::exportRows() {
  if (!m_document || !m_rows || m_job) return;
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
  startJob(library_window::startExport(m_document->file(), m_rows->shownIds(), toPath(file), format,
                                       notifier(&LibraryWindow::takeJobState)),
           {});
}

void LibraryWindow::writeReport() {
  if (!m_document || m_job) return;
  QString file = askSaveFile(this, dialogCaption(texts::kReport), qtText(texts::kHtmlFiles));
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".html");
  startJob(library_window::startReport(m_document->file(), toPath(file), library_window::ReportLanguage::Chinese,
                                       notifier(&LibraryWindow::takeJobState)),
           [file] { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
}

void LibraryWindow::startJob(std::unique_ptr<library_window::Job> job, std::function<void()> onSuccess) {
  m_job = std::move(job);
  m_jobSucceeded = std::move(onSuccess);
  jobProgress->setRange(0, 0);
  jobProgress->show();
  jobCancel->show();
  jobCancel->setEnabled(true);
  statusBar()->showMessage(qtText(texts::kWorking));
  updateActions();
}

void LibraryWindow::takeJobState() {
  if (!m_job) return;
  const library_window::JobState state = m_job->state();
  if (state.total > 0) {
    // Out of a thousand: a million steps would overflow nothing, but a bar
    // need not know more.
    jobProgress->setRange(0, 1000);
    jobProgress->setValue(static_cast<int>(std::min(state.done, state.total) * 1000 / state.total));
  }
  if (!state.finished) return;
  m_job.reset();
  std::function<void()> succeeded = std::move(m_jobSucceeded);
  m_jobSucceeded = {};
  jobProgress->hide();
  jobCancel->hide();
  updateActions();
  statusBar()->clearMessage();
  if (!state.error.empty()) {
    showError(qtText(state.error));
  } else {
    statusBar()->showMessage(qtText(state.summary), kStatusMessageMs);
    if (!state.cancelled && succeeded) succeeded();
  }
}

void LibraryWindow::cancelJob() {
  if (!m_job) return;
  m_job->cancel();
  jobCancel->setEnabled(false);
}

}  // namespace quorvane::library_window_qt
