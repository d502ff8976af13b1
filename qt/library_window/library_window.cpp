#include "qt/library_window/library_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>
#include <utility>

#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "qt/library_window/file_dialogs.h"
#include "qt/library_window/keyword_table.h"
#include "qt/library_window/panels.h"
#include "qt/library_window/shown_text.h"

namespace quorvane::library_window_qt {
namespace texts = library_window::texts;
namespace {

QGroupBox* framed(std::string_view title, QWidget* inside) {
  auto* box = new QGroupBox(qtText(title));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(inside);
  return box;
}

}  // namespace

LibraryWindow::LibraryWindow(std::filesystem::path configFolder) : m_configFolder(std::move(configFolder)) {
  setObjectName(QStringLiteral("libraryWindow"));
  setAcceptDrops(true);
  createMenus();
  createControls();
  initActionsConnections();
  m_refreshTimer.setInterval(library_window::kMiningRefresh);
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

  // The header sorts by mouse only; these sort from the keyboard.
  for (int column = 0; column < library_window::kColumnCount; ++column) {
    QAction* sort = new QAction(qtText(texts::kColumns[static_cast<std::size_t>(column)]), this);
    sort->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + column)));
    addAction(sort);
    connect(sort, &QAction::triggered, this, [this, column] { sortFromKeyboard(column); });
    sortActions[static_cast<std::size_t>(column)] = sort;
  }
}

void LibraryWindow::sortFromKeyboard(int column) {
  if (!m_rows) return;
  const library_window::RowOrder order =
      library_window::nextOrder(m_rows->order(), static_cast<library_window::Column>(column));
  table->sortByColumn(column, order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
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

  connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &LibraryWindow::followCurrentKeyword);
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
  m_groupedFilter.reset();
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
  const QString file = askSaveFile(this, dialogCaption(texts::kNew), fileFilters({texts::kLibraryFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  QString target = file;
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".db");
  openLibrary(toPath(target), true);
}

void LibraryWindow::openLibraryDialog() {
  const QString file = askOpenFile(this, dialogCaption(texts::kOpen), fileFilters({texts::kLibraryFiles, texts::kAllFiles}));
  if (!file.isEmpty()) openLibrary(toPath(file));
}

void LibraryWindow::updateTitle() {
  if (!m_document) {
    setWindowTitle(qtText(library_window::windowTitle(std::nullopt)));
    return;
  }
  setWindowTitle(qtText(library_window::windowTitle(utf8(fromPath(m_document->file().filename())))));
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
  filter.minTotal = library_window::leastTotal(utf8(filterRow->minTotal->text()));
  filter.onlyWithFigures = filterRow->onlyWithFigures->isChecked();
  filter.group = m_rows->filter().group;
  if (filter == m_rows->filter()) return;
  m_scrollToTop = true;
  m_followId.reset();
  m_rows->setFilter(std::move(filter));
}

void LibraryWindow::takeRows() {
  if (!m_rows) return;
  if (m_rows->takeResult()) {
    model->rowsChanged();
    if (m_followId) {
      showFollowedKeyword();
    } else if (m_scrollToTop) {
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

void LibraryWindow::followCurrentKeyword() {
  // The rows are sorted on the table's thread; the keyword is found again in
  // the first result, which is in the new order.
  const QModelIndex current = table->selectionModel()->currentIndex();
  const std::int64_t id = current.isValid() ? model->keywordId(current.row()) : 0;
  if (id != 0) {
    m_followId = id;
    m_scrollToTop = false;
  } else {
    m_scrollToTop = true;
  }
}

void LibraryWindow::showFollowedKeyword() {
  const std::optional<std::uint64_t> row = m_rows->rowOf(*m_followId);
  m_followId.reset();
  if (!row) {
    table->clearSelection();
    table->scrollToTop();
    return;
  }
  const QModelIndex index = model->index(static_cast<int>(*row), 0);
  table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void LibraryWindow::updateStatus() {
  statusCounts->setText(
      qtText(library_window::statusLine(m_rows ? std::optional(m_rows->counts()) : std::nullopt)));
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
  QMenu* sortMenu = menu.addMenu(qtText(texts::kSortMenu));
  for (QAction* sort : sortActions) sortMenu->addAction(sort);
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
  std::vector<std::string> refused;
  for (const QString& word : words) {
    bool added = false;
    if (!guarded([&] { added = m_document->addNegativeWord(utf8(word.trimmed())); })) break;
    if (!added) refused.push_back(utf8(word));
  }
  if (!refused.empty()) {
    statusBar()->showMessage(qtText(library_window::negativeWordsNotAdded(refused)), kStatusMessageMs);
  }
  if (static_cast<qsizetype>(refused.size()) < words.size()) negativeWordsChanged();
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
      askOpenFile(this, qtText(texts::kImportWords), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  library_window::LibraryDocument::ImportResult result;
  if (!guarded([&] { result = m_document->importNegativeWords(toPath(file)); })) return;
  if (!result.error.empty()) {
    showError(qtText(result.error));
    return;
  }
  statusBar()->showMessage(qtText(library_window::negativeWordsImported(result.added)), kStatusMessageMs);
  negativeWordsChanged();
}

void LibraryWindow::negativeWordsChanged() {
  guarded([this] { negativePanel->setWords(m_document->negativeWords()); });
  // The rows they hide leave the table (or come back) with the next result.
  if (m_rows) m_rows->refresh();
}

}  // namespace quorvane::library_window_qt
