#include "qt/library_window/library_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <system_error>
#include <utility>

#include "cli/word_list_file.h"
#include "library_window/texts.h"
#include "qt/library_window/file_dialogs.h"
#include "qt/library_window/keyword_table.h"
#include "qt/library_window/panels.h"
#include "qt/library_window/shown_text.h"

namespace quorvane::library_window_qt {
namespace texts = library_window::texts;
namespace {

// How often the table looks for keywords a running miner filed.
constexpr int kMiningRefreshMs = 400;
// The groups wait this long for the rows to settle before they are counted.
constexpr int kGroupsDelayMs = 600;
// While mining, the rows change all the time: the groups follow more slowly,
// leaving the machine to the miner.
constexpr int kGroupsWhileMiningMs = 5000;
constexpr int kStatusMessageMs = 8000;

QGroupBox* framed(std::string_view title, QWidget* inside) {
  auto* box = new QGroupBox(qtText(title));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(inside);
  return box;
}

QString joinedFilters(std::initializer_list<std::string_view> filters) {
  QStringList list;
  for (std::string_view filter : filters) list << qtText(filter);
  return list.join(QStringLiteral(";;"));
}

QString plain(std::string_view menuText) {
  // "导出(&E)…" as a dialog's caption: "导出…".
  QString text = qtText(menuText);
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
  return text.remove(mnemonic);
}

}  // namespace

LibraryWindow::LibraryWindow(std::filesystem::path configFolder) : m_configFolder(std::move(configFolder)) {
  setObjectName(QStringLiteral("libraryWindow"));
  setAcceptDrops(true);
  createMenus();
  createControls();
  initActionsConnections();
  m_refreshTimer.setInterval(kMiningRefreshMs);
  m_groupsTimer.setSingleShot(true);
  updateTitle();
  updateActions();
  updateStatus();
  resize(1180, 760);
}

LibraryWindow::~LibraryWindow() { closeLibrary(); }

void LibraryWindow::createMenus() {
  QMenu* file = menuBar()->addMenu(qtText(texts::kMenuFile));
  actionNew = file->addAction(qtText(texts::kNew));
  actionNew->setShortcut(QKeySequence::New);
  actionOpen = file->addAction(qtText(texts::kOpen));
  actionOpen->setShortcut(QKeySequence::Open);
  file->addSeparator();
  actionImport = file->addAction(qtText(texts::kImport));
  actionExport = file->addAction(qtText(texts::kExport));
  actionExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  actionReport = file->addAction(qtText(texts::kReport));
  file->addSeparator();
  actionQuit = file->addAction(qtText(texts::kQuit));
  actionQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  actionAddAsNegative = new QAction(qtText(texts::kAddAsNegative), this);
  actionAddTypedNegative = new QAction(qtText(texts::kAddTypedNegative), this);
  actionMineFromSelection = new QAction(qtText(texts::kMineFromSelection), this);
  actionCopy = new QAction(qtText(texts::kCopy), this);
  actionCopy->setShortcut(QKeySequence::Copy);
  actionCopy->setShortcutContext(Qt::WidgetShortcut);
}

void LibraryWindow::createControls() {
  auto* central = new QWidget(this);
  filterRow = new FilterRow(central);

  table = new KeywordTableView(central);
  table->setObjectName(QStringLiteral("keywordTable"));
  table->setAccessibleName(qtText(texts::kNameTable));
  model = new KeywordTableModel(this);
  table->setModel(model);
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table->setSortingEnabled(true);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  table->addAction(actionCopy);
  // Room for a long keyword and its parent; the figures need little.
  for (const auto& [column, width] : {std::pair{0, 240}, {1, 170}, {2, 90}, {3, 100}, {4, 95}}) {
    table->horizontalHeader()->resizeSection(column, width);
  }

  negativePanel = new NegativePanel(central);
  groupsPanel = new GroupsPanel(central);
  historyPanel = new HistoryPanel(central);
  miningPanel = new MiningPanel(central);

  auto* side = new QSplitter(Qt::Vertical);
  side->addWidget(framed(texts::kNegativeTitle, negativePanel));
  side->addWidget(framed(texts::kGroupsTitle, groupsPanel));
  side->addWidget(framed(texts::kHistoryTitle, historyPanel));
  side->setStretchFactor(0, 3);
  side->setStretchFactor(1, 4);
  side->setStretchFactor(2, 2);

  auto* across = new QSplitter(Qt::Horizontal);
  across->addWidget(table);
  across->addWidget(side);
  across->setStretchFactor(0, 3);
  across->setStretchFactor(1, 1);
  across->setSizes({800, 340});

  auto* upDown = new QSplitter(Qt::Vertical);
  upDown->addWidget(across);
  upDown->addWidget(framed(texts::kMiningTitle, miningPanel));
  upDown->setStretchFactor(0, 1);
  upDown->setStretchFactor(1, 0);
  upDown->setChildrenCollapsible(false);
  upDown->setSizes({600, 160});

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addWidget(filterRow);
  layout->addWidget(upDown, 1);
  setCentralWidget(central);

  statusCounts = new QLabel(this);
  statusCounts->setObjectName(QStringLiteral("statusCounts"));
  jobProgress = new QProgressBar(this);
  jobProgress->setObjectName(QStringLiteral("jobProgress"));
  jobProgress->setAccessibleName(qtText(texts::kWorking));
  jobProgress->setMaximumWidth(200);
  jobCancel = new QPushButton(qtText(texts::kCancel), this);
  jobCancel->setObjectName(QStringLiteral("jobCancel"));
  statusBar()->addPermanentWidget(jobProgress);
  statusBar()->addPermanentWidget(jobCancel);
  statusBar()->addPermanentWidget(statusCounts);
  jobProgress->hide();
  jobCancel->hide();
}

void LibraryWindow::initActionsConnections() {
  connect(actionNew, &QAction::triggered, this, &LibraryWindow::newLibrary);
  connect(actionOpen, &QAction::triggered, this, &LibraryWindow::openLibraryDialog);
  connect(actionImport, &QAction::triggered, this, &LibraryWindow::importKeywords);
  connect(actionExport, &QAction::triggered, this, &LibraryWindow::exportRows);
  connect(actionReport, &QAction::triggered, this, &LibraryWindow::writeReport);
  connect(actionQuit, &QAction::triggered, this, &QWidget::close);

  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    filterRow->words->setFocus(Qt::ShortcutFocusReason);
    filterRow->words->selectAll();
  });
  connect(filterRow->words, &QLineEdit::textChanged, this, &LibraryWindow::filterChanged);
  connect(filterRow->minTotal, &QLineEdit::textChanged, this, &LibraryWindow::filterChanged);
  connect(filterRow->onlyWithFigures, &QCheckBox::toggled, this, &LibraryWindow::filterChanged);

  connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { m_scrollToTop = true; });
  connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &LibraryWindow::showHistory);
  connect(table, &QWidget::customContextMenuRequested, this, &LibraryWindow::showTableMenu);
  connect(actionAddAsNegative, &QAction::triggered, this, &LibraryWindow::addSelectedAsNegative);
  connect(actionAddTypedNegative, &QAction::triggered, this, &LibraryWindow::addTypedNegative);
  connect(actionMineFromSelection, &QAction::triggered, this, &LibraryWindow::mineFromSelection);
  connect(actionCopy, &QAction::triggered, this, &LibraryWindow::copySelection);

  connect(negativePanel->add, &QPushButton::clicked, this, &LibraryWindow::addNegativeFromPanel);
  connect(negativePanel->input, &QLineEdit::returnPressed, this, &LibraryWindow::addNegativeFromPanel);
  connect(negativePanel->remove, &QPushButton::clicked, this, &LibraryWindow::removeNegativeWords);
  connect(negativePanel->importFile, &QPushButton::clicked, this, &LibraryWindow::importNegativeWords);

  connect(groupsPanel->list, &QTreeWidget::currentItemChanged, this, &LibraryWindow::groupChosen);
  connect(groupsPanel->wordsFile, &QPushButton::clicked, this, [this] { chooseRootsFile("roots.words"); });
  connect(groupsPanel->stopRootsFile, &QPushButton::clicked, this, [this] { chooseRootsFile("roots.stop"); });
  connect(&m_groupsTimer, &QTimer::timeout, this, &LibraryWindow::startGroups);

  connect(miningPanel->start, &QPushButton::clicked, this, &LibraryWindow::startMining);
  connect(miningPanel->stop, &QPushButton::clicked, this, &LibraryWindow::stopMining);
  connect(miningPanel->seedsFile, &QPushButton::clicked, this, &LibraryWindow::seedsFromFile);
  connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
    if (m_rows) m_rows->refresh();
  });

  connect(jobCancel, &QPushButton::clicked, this, &LibraryWindow::cancelJob);
}

std::function<void()> LibraryWindow::notifier(void (LibraryWindow::*take)()) {
  // Called on the core's threads; the work happens on the window's. The
  // core's objects are destroyed (and their threads joined) before the
  // window, so `this` outlives every call.
  return [this, take] { QMetaObject::invokeMethod(this, take, Qt::QueuedConnection); };
}

// Opening and closing ---------------------------------------------------------

bool LibraryWindow::openLibrary(const std::filesystem::path& file, bool create) {
  library_window::OpenError error;
  std::optional<library_window::LibraryDocument> document = library_window::LibraryDocument::open(file, create, error);
  if (!document) {
    QMessageBox::warning(this, qtText(texts::kCannotOpen), qtText(error.message));
    return false;
  }
  closeLibrary();
  m_document = std::move(document);
  m_rows = std::make_unique<library_window::KeywordRows>(m_document->file(), notifier(&LibraryWindow::takeRows));
  model->setRows(m_rows.get());
  {
    // A new library starts in the order its keywords came in.
    const QSignalBlocker quiet(table->horizontalHeader());
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  filterChanged();
  guarded([this] { negativePanel->setWords(m_document->negativeWords()); });
  std::error_code ignored;
  std::filesystem::create_directories(m_configFolder, ignored);
  library_window::rememberLibrary(m_configFolder, std::filesystem::absolute(file, ignored));
  updateTitle();
  updateActions();
  updateStatus();
  return true;
}

void LibraryWindow::openAtStart(const std::optional<std::filesystem::path>& file) {
  if (file) {
    openLibrary(*file);
    return;
  }
  if (auto last = library_window::lastLibrary(m_configFolder)) openLibrary(*last);
}

void LibraryWindow::closeLibrary() {
  // Stopping the miner waits for the request in flight; what it fetched is
  // in the library by then. A cancelled export leaves no file.
  m_mining.reset();
  m_job.reset();
  m_groups.reset();
  m_refreshTimer.stop();
  m_groupsTimer.stop();
  model->setRows(nullptr);
  m_rows.reset();
  m_document.reset();
  miningPanel->setRunning(false);
  jobProgress->hide();
  jobCancel->hide();
  negativePanel->setWords({});
  groupsPanel->clear();
  historyPanel->setHistory({});
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
  closeLibrary();
  event->accept();
}

namespace {

QString droppedFile(const QMimeData* data) {
  if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
  return data->urls().front().toLocalFile();
}

}  // namespace

void LibraryWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void LibraryWindow::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  openLibrary(toPath(file));
}

void LibraryWindow::newLibrary() {
  const QString file = askSaveFile(this, plain(texts::kNew), joinedFilters({texts::kLibraryFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  QString target = file;
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".db");
  openLibrary(toPath(target), true);
}

void LibraryWindow::openLibraryDialog() {
  const QString file = askOpenFile(this, plain(texts::kOpen), joinedFilters({texts::kLibraryFiles, texts::kAllFiles}));
  if (!file.isEmpty()) openLibrary(toPath(file));
}

void LibraryWindow::updateTitle() {
  if (!m_document) {
    setWindowTitle(qtText(texts::kProgram));
    return;
  }
  setWindowTitle(fromPath(m_document->file().filename()) + QStringLiteral(" - ") + qtText(texts::kProgram));
}

void LibraryWindow::updateActions() {
  const bool open = m_document.has_value();
  const bool free = open && m_job == nullptr;
  actionImport->setEnabled(free);
  actionExport->setEnabled(free);
  actionReport->setEnabled(free);
  for (QWidget* control : {static_cast<QWidget*>(negativePanel), static_cast<QWidget*>(groupsPanel)}) {
    control->setEnabled(open);
  }
  miningPanel->start->setEnabled(open && m_mining == nullptr);
}

void LibraryWindow::showError(const QString& text) { QMessageBox::warning(this, qtText(texts::kProgram), text); }

bool LibraryWindow::guarded(const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& failure) {
    showError(qtText(failure.what()));
    return false;
  }
}

// The table ---------------------------------------------------------------

library_window::RowCounts LibraryWindow::counts() const {
  return m_rows ? m_rows->counts() : library_window::RowCounts{};
}

void LibraryWindow::filterChanged() {
  if (!m_rows) return;
  library_window::RowFilter filter;
  filter.words = utf8(filterRow->words->text());
  if (const QString minimum = filterRow->minTotal->text(); !minimum.isEmpty()) {
    const qint64 value = minimum.toLongLong();
    if (value > 0) filter.minTotal = value;
  }
  filter.onlyWithFigures = filterRow->onlyWithFigures->isChecked();
  filter.group = m_rows->filter().group;
  if (filter == m_rows->filter()) return;
  m_scrollToTop = true;
  m_rows->setFilter(std::move(filter));
}

void LibraryWindow::takeRows() {
  if (!m_rows) return;
  if (m_rows->takeResult()) {
    model->rowsChanged();
    if (m_scrollToTop) {
      m_scrollToTop = false;
      table->clearSelection();
      table->scrollToTop();
    }
    showHistory();
    groupsWanted();
  }
  updateStatus();
  emit rowsTaken();
}

void LibraryWindow::updateStatus() {
  if (!m_rows) {
    statusCounts->setText(qtText(texts::kNoLibrary));
    return;
  }
  const library_window::RowCounts now = m_rows->counts();
  QString text = qtText(texts::kStatusInLibrary) + groupedNumber(static_cast<std::int64_t>(now.inLibrary)) +
                 qtText(texts::kStatusShown) + groupedNumber(static_cast<std::int64_t>(now.shown));
  text += qtText(texts::kStatusHidden) + groupedNumber(static_cast<std::int64_t>(now.hidden)) +
          qtText(texts::kStatusEnd);
  if (now.loading) text = qtText(texts::kLoading) + QStringLiteral("  ") + text;
  statusCounts->setText(text);
}

void LibraryWindow::showHistory() {
  const QModelIndex current = table->selectionModel()->currentIndex();
  if (!m_document || !current.isValid()) {
    historyPanel->setHistory({});
    return;
  }
  const std::int64_t id = model->keywordId(current.row());
  std::vector<library_window::DayFigures> days;
  if (id != 0) guarded([&] { days = m_document->history(id); });
  historyPanel->setHistory(days);
}

void LibraryWindow::showTableMenu(const QPoint& at) {
  if (!m_document) return;
  const bool selected = table->selectionModel()->hasSelection();
  actionAddAsNegative->setEnabled(selected);
  actionMineFromSelection->setEnabled(selected && m_mining == nullptr);
  actionCopy->setEnabled(selected);
  QMenu menu(this);
  menu.addAction(actionAddAsNegative);
  menu.addAction(actionAddTypedNegative);
  menu.addAction(actionMineFromSelection);
  menu.addSeparator();
  menu.addAction(actionCopy);
  menu.exec(table->viewport()->mapToGlobal(at));
}

QStringList LibraryWindow::selectedKeywords() const {
  QList<int> rows;
  for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  QStringList keywords;
  for (int row : rows) keywords << model->keyword(row);
  return keywords;
}

void LibraryWindow::addSelectedAsNegative() { addNegativeWords(selectedKeywords()); }

void LibraryWindow::addTypedNegative() {
  if (!m_document) return;
  const QStringList selected = selectedKeywords();
  bool accepted = false;
  const QString word =
      QInputDialog::getText(this, qtText(texts::kNegativeTitle), qtText(texts::kNegativeInputLabel), QLineEdit::Normal,
                            selected.isEmpty() ? QString() : selected.front(), &accepted);
  if (accepted) addNegativeWords({word});
}

void LibraryWindow::mineFromSelection() {
  const QStringList seeds = selectedKeywords();
  if (seeds.isEmpty() || m_mining) return;
  miningPanel->seeds->setPlainText(seeds.join(QLatin1Char('\n')));
  startMining();
}

void LibraryWindow::copySelection() {
  const QStringList keywords = selectedKeywords();
  if (!keywords.isEmpty()) QApplication::clipboard()->setText(keywords.join(QLatin1Char('\n')));
}

// Negative words ------------------------------------------------------------

void LibraryWindow::addNegativeWords(const QStringList& words) {
  if (!m_document) return;
  QStringList refused;
  for (const QString& word : words) {
    bool added = false;
    if (!guarded([&] { added = m_document->addNegativeWord(utf8(word.trimmed())); })) break;
    if (!added) refused << word;
  }
  if (!refused.isEmpty()) {
    statusBar()->showMessage(qtText(texts::kNegativeNotAdded) + refused.join(QStringLiteral("、")), kStatusMessageMs);
  }
  if (refused.size() < words.size()) negativeWordsChanged();
}

void LibraryWindow::addNegativeFromPanel() {
  const QString word = negativePanel->input->text();
  if (word.trimmed().isEmpty()) return;
  const int before = negativePanel->list->count();
  addNegativeWords({word});
  if (negativePanel->list->count() > before) negativePanel->input->clear();
}

void LibraryWindow::removeNegativeWords() {
  if (!m_document) return;
  const QList<QListWidgetItem*> selected = negativePanel->list->selectedItems();
  if (selected.isEmpty()) return;
  guarded([&] {
    for (const QListWidgetItem* item : selected) m_document->removeNegativeWord(utf8(item->text()));
  });
  negativeWordsChanged();
}

void LibraryWindow::importNegativeWords() {
  if (!m_document) return;
  const QString file =
      askOpenFile(this, qtText(texts::kImportWords), joinedFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  library_window::LibraryDocument::ImportResult result;
  if (!guarded([&] { result = m_document->importNegativeWords(toPath(file)); })) return;
  if (!result.error.empty()) {
    showError(qtText(result.error));
    return;
  }
  statusBar()->showMessage(qtText(texts::kNegativeImported) + groupedNumber(static_cast<std::int64_t>(result.added)) +
                               qtText(texts::kNegativeImportedEnd),
                           kStatusMessageMs);
  negativeWordsChanged();
}

void LibraryWindow::negativeWordsChanged() {
  guarded([this] { negativePanel->setWords(m_document->negativeWords()); });
  // The rows they hide leave the table (or come back) with the next result.
  if (m_rows) m_rows->refresh();
}

// Groups ------------------------------------------------------------------

void LibraryWindow::groupsWanted() {
  // While a group is chosen the table shows that group alone; the list keeps
  // the groups it had, so that another can be chosen.
  if (!m_rows || m_rows->filter().group) return;
  if (!m_groupsTimer.isActive()) m_groupsTimer.start(m_mining ? kGroupsWhileMiningMs : kGroupsDelayMs);
}

void LibraryWindow::startGroups() {
  if (!m_rows || !m_document) return;
  if (m_groups) {
    m_groupsStale = true;
    return;
  }
  m_groupsStale = false;
  m_groups = library_window::startGroups(m_document->file(), m_rows->shownIds(), notifier(&LibraryWindow::takeGroups));
}

void LibraryWindow::takeGroups() {
  if (!m_groups) return;
  const library_window::JobState state = m_groups->state();
  if (!state.finished) return;
  if (state.error.empty() && !state.cancelled) {
    groupsPanel->setGroups(m_groups->groups(), m_rows ? m_rows->filter().group : std::nullopt);
  } else if (!state.error.empty()) {
    statusBar()->showMessage(qtText(state.error), kStatusMessageMs);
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
  if (item != nullptr && item->data(0, Qt::UserRole).toBool()) {
    filter.group = utf8(item->text(0));
  } else {
    filter.group.reset();
  }
  if (filter == m_rows->filter()) return;
  m_scrollToTop = true;
  m_rows->setFilter(std::move(filter));
}

void LibraryWindow::chooseRootsFile(const std::string& setting) {
  if (!m_document) return;
  const QString file = askOpenFile(this, QString(), joinedFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  if (!guarded([&] { m_document->setSetting(setting, utf8(file)); })) return;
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
  statusBar()->showMessage(qtText(progress.stopped ? texts::kMiningStopped : texts::kMiningDone), kStatusMessageMs);
  if (!progress.message.empty()) showError(qtText(progress.message));
}

void LibraryWindow::seedsFromFile() {
  const QString file =
      askOpenFile(this, plain(texts::kSeedsFromFile), joinedFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  const cli::SeedsReading reading = cli::readSeedsFile(toPath(file).string());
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
  const QString file = askOpenFile(this, plain(texts::kImport), joinedFilters({texts::kListFiles, texts::kAllFiles}));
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
  QString file = askSaveFile(this, plain(texts::kExport), excel + QStringLiteral(";;") + csv, &chosen);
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
  QString file = askSaveFile(this, plain(texts::kReport), qtText(texts::kHtmlFiles));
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
