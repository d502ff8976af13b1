/*
 * Builds the library window's Qt controls and wires them to the core controller, which holds all
 * the behaviour. The constructor makes the menus, then the controls, then the signal connections.
 * User actions read a dialog or a control and pass plain values to the controller. The controller
 * calls back through the `LibraryView` overrides below, which only set widgets. Events from the
 * core's threads are queued onto the window's thread by `post`. The `Commands` last passed to
 * `enable` are cached in `m_commands`, and the context menu and several dialogs check them before
 * doing anything.
 */
#include "qt/library_window/library_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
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

// Wraps a panel in a titled group box with 4-pixel margins; the layout reparents `inside` into the
// box, and the box is owned by whichever splitter it is added to.
QGroupBox* framed(std::string_view title, QWidget* inside) {
  auto* box = new QGroupBox(qtText(title));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(inside);
  return box;
}

}  // namespace

// The order matters: `createControls` adds `actionCopy` to the table, so the menus come first, and
// the connections need both. `enable({})` also fills `m_commands`, so the menu and dialog checks
// read defined values from the start.
LibraryWindow::LibraryWindow(std::filesystem::path configFolder) : m_controller(*this, std::move(configFolder)) {
  setObjectName(QStringLiteral("libraryWindow"));
  setAcceptDrops(true);
  createMenus();
  createControls();
  initActionsConnections();
  showTitle(library_window::windowTitle(std::nullopt));
  showStatus(library_window::statusLine(std::nullopt));
  enable({});
  resize(1180, 760);
}

// The controller is closed here as well as in `closeEvent`, so a window destroyed without being
// closed still has its controller closed.
LibraryWindow::~LibraryWindow() { m_controller.close(); }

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
  // With a widget shortcut, Ctrl+C fires only while the widget the action is added to (the table,
  // below) has focus, so copying in the filter's line edits keeps working.
  actionCopy->setShortcutContext(Qt::WidgetShortcut);

  // The header sorts by mouse only; these sort from the keyboard.
  for (int column = 0; column < library_window::kColumnCount; ++column) {
    QAction* sort = new QAction(qtText(texts::kColumns[static_cast<std::size_t>(column)]), this);
    // The keys are consecutive, so column 0 gets Ctrl+1 and column 4 gets Ctrl+5. Adding the
    // action to the window makes the shortcut live everywhere in it. The same actions are reused
    // in the table's context menu.
    sort->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + column)));
    addAction(sort);
    connect(sort, &QAction::triggered, this,
            [this, column] { m_controller.sortBy(static_cast<library_window::Column>(column)); });
    sortActions[static_cast<std::size_t>(column)] = sort;
  }
}

void LibraryWindow::createControls() {
  auto* central = new QWidget(this);
  filterRow = new FilterRow(central);

  table = new KeywordTableView(central);
  table->setObjectName(QStringLiteral("keywordTable"));
  table->setAccessibleName(qtText(texts::kNameTable));
  model = new KeywordTableModel(this);
  // A header click asks the controller, which chooses the order.
  model->onSort = [this](library_window::Column column) { m_controller.sortBy(column); };
  table->setModel(model);
  // Section -1 means no column shows a sort arrow until the controller reports an order.
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table->setSortingEnabled(true);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  // The copy action must sit on the table for its widget-context shortcut to be active.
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
  // With stretch 0 and children that cannot collapse, extra height goes to the table and side
  // panels, and the mining panel stays visible at its own size.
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
  // Permanent widgets sit on the right of the status bar in this order. The progress bar and
  // cancel button stay hidden until `showJob` gets a job.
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
  // Ctrl+F (or the platform's Find key) moves to the words filter and selects its text, so typing
  // replaces the old filter.
  connect(find, &QShortcut::activated, this, [this] {
    filterRow->words->setFocus(Qt::ShortcutFocusReason);
    filterRow->words->selectAll();
  });
  // All three filter controls trigger the same call; the controller then reads their values
  // together through `filterForm`.
  const auto filterChanged = [this] { m_controller.filterChanged(); };
  connect(filterRow->words, &QLineEdit::textChanged, this, filterChanged);
  connect(filterRow->minTotal, &QLineEdit::textChanged, this, filterChanged);
  connect(filterRow->onlyWithFigures, &QCheckBox::toggled, this, filterChanged);

  // Only the fact of the change is passed on; the controller asks for the row through
  // `currentRow`.
  connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { m_controller.currentRowChanged(); });
  connect(table, &QWidget::customContextMenuRequested, this, &LibraryWindow::showTableMenu);
  connect(actionAddAsNegative, &QAction::triggered, this, [this] { m_controller.addSelectedAsNegative(); });
  connect(actionAddTypedNegative, &QAction::triggered, this, &LibraryWindow::addTypedNegative);
  connect(actionMineFromSelection, &QAction::triggered, this, [this] { m_controller.mineFromSelection(); });
  connect(actionCopy, &QAction::triggered, this, &LibraryWindow::copySelection);

  connect(negativePanel->add, &QPushButton::clicked, this, &LibraryWindow::addNegativeFromPanel);
  connect(negativePanel->input, &QLineEdit::returnPressed, this, &LibraryWindow::addNegativeFromPanel);
  connect(negativePanel->remove, &QPushButton::clicked, this, &LibraryWindow::removeNegativeWords);
  connect(negativePanel->importFile, &QPushButton::clicked, this, &LibraryWindow::importNegativeWords);

  connect(groupsPanel->list, &QTreeWidget::currentItemChanged, this, &LibraryWindow::groupChosen);
  connect(groupsPanel->wordsFile, &QPushButton::clicked, this,
          [this] { chooseRootsFile(library_window::RootsFile::Words); });
  connect(groupsPanel->stopRootsFile, &QPushButton::clicked, this,
          [this] { chooseRootsFile(library_window::RootsFile::StopRoots); });

  connect(miningPanel->start, &QPushButton::clicked, this, [this] { m_controller.startMining(); });
  connect(miningPanel->stop, &QPushButton::clicked, this, [this] { m_controller.stopMining(); });
  connect(miningPanel->seedsFile, &QPushButton::clicked, this, &LibraryWindow::seedsFromFile);

  // Each timer only tells the controller which one fired; starting and stopping them is done
  // through `setTimer` and `stopTimer`.
  connect(&m_refreshTimer, &QTimer::timeout, this, [this] { m_controller.timerFired(library_window::Timer::Refresh); });
  connect(&m_groupsTimer, &QTimer::timeout, this, [this] { m_controller.timerFired(library_window::Timer::Groups); });
  connect(jobCancel, &QPushButton::clicked, this, [this] { m_controller.cancelJob(); });
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
  m_controller.close();
  // The close is always accepted; nothing here can veto it.
  event->accept();
}

namespace {

QString droppedFile(const QMimeData* data) {
  // Exactly one URL that names a local file is accepted. Several files, a web link or no URLs at
  // all give an empty string.
  if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
  return data->urls().front().toLocalFile();
}

}  // namespace

void LibraryWindow::dragEnterEvent(QDragEnterEvent* event) {
  // The file's type is not checked here; `open` decides whether it is a library.
  if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void LibraryWindow::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  (void)m_controller.open(toPath(file));
}

// What the user asks for ----------------------------------------------------

void LibraryWindow::newLibrary() {
  // A name without an extension gets ".db", so "words" becomes "words.db", while "words.sqlite" is
  // kept as typed. The `true` passed to `open` asks for the library to be created.
  const QString file = askSaveFile(this, dialogCaption(texts::kNew), fileFilters({texts::kLibraryFiles, texts::kAllFiles}));
  if (file.isEmpty()) return;
  QString target = file;
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".db");
  (void)m_controller.open(toPath(target), true);
}

void LibraryWindow::openLibraryDialog() {
  const QString file = askOpenFile(this, dialogCaption(texts::kOpen), fileFilters({texts::kLibraryFiles, texts::kAllFiles}));
  if (!file.isEmpty()) (void)m_controller.open(toPath(file));
}

void LibraryWindow::showTableMenu(const QPoint& at) {
  // Without a library the menu does not appear at all. The enabled states are set again on each
  // opening, because the selection and mining state may have changed since the last one.
  if (!m_commands.libraryOpen) return;
  const bool selected = table->selectionModel()->hasSelection();
  actionAddAsNegative->setEnabled(selected);
  // Mining from a selection is also refused while mining runs. Adding a typed negative needs no
  // selection, so it stays enabled.
  actionMineFromSelection->setEnabled(selected && !m_commands.mining);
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
  // `at` is in viewport coordinates, hence the mapping. `exec` blocks until the menu closes, so
  // the menu can live on the stack.
  menu.exec(table->viewport()->mapToGlobal(at));
}

void LibraryWindow::addTypedNegative() {
  if (!m_commands.libraryOpen) return;
  const std::vector<std::string> selected = m_controller.selectedKeywords();
  bool accepted = false;
  // The dialog starts with the first selected keyword, if any. Cancelling leaves `accepted` false,
  // and nothing is added.
  const QString word =
      QInputDialog::getText(this, qtText(texts::kNegativeTitle), qtText(texts::kNegativeInputLabel), QLineEdit::Normal,
                            selected.empty() ? QString() : qtText(selected.front()), &accepted);
  if (accepted) (void)m_controller.addTypedNegativeWords(utf8(word));
}

void LibraryWindow::copySelection() {
  QStringList keywords;
  for (const std::string& keyword : m_controller.selectedKeywords()) keywords << qtText(keyword);
  // With nothing selected the clipboard is left as it was rather than emptied. Several keywords
  // are written one per line.
  if (!keywords.isEmpty()) QApplication::clipboard()->setText(keywords.join(QLatin1Char('\n')));
}

void LibraryWindow::addNegativeFromPanel() {
  // The input is cleared only when the controller accepts the words, so rejected text stays there
  // to be edited.
  if (m_controller.addTypedNegativeWords(utf8(negativePanel->input->text()))) negativePanel->input->clear();
}

void LibraryWindow::removeNegativeWords() {
  std::vector<std::size_t> places;
  for (const QModelIndex& index : negativePanel->list->selectionModel()->selectedIndexes()) {
    // The controller receives the list's row numbers in the order the selection model returns
    // them; they are not sorted here.
    places.push_back(static_cast<std::size_t>(index.row()));
  }
  m_controller.removeNegativeWords(places);
}

void LibraryWindow::importNegativeWords() {
  if (!m_commands.libraryOpen) return;
  const QString file =
      askOpenFile(this, qtText(texts::kImportWords), fileFilters({texts::kListFiles, texts::kAllFiles}));
  if (!file.isEmpty()) m_controller.importNegativeWords(toPath(file));
}

// What the controller asks of the window --------------------------------------

void LibraryWindow::post(library_window::Event event) {
  // Called on the core's threads; the work happens on the window's. A post
  // that arrives after the window is gone is dropped with it.
  QMetaObject::invokeMethod(
      this,
      [this, event] {
        // `take` runs on the window's thread. `rowsTaken` follows it only for row events, so
        // anyone listening sees the table already showing the new result.
        m_controller.take(event);
        if (event == library_window::Event::Rows) emit rowsTaken();
      },
      Qt::QueuedConnection);
}

void LibraryWindow::setTimer(library_window::Timer timer, std::chrono::milliseconds interval) {
  (timer == library_window::Timer::Refresh ? m_refreshTimer : m_groupsTimer).start(interval);
}

void LibraryWindow::stopTimer(library_window::Timer timer) {
  (timer == library_window::Timer::Refresh ? m_refreshTimer : m_groupsTimer).stop();
}

library_window::FilterForm LibraryWindow::filterForm() {
  // The texts are handed over raw, including the least total, which is still a string here;
  // reading it is left to the controller.
  return {.words = utf8(filterRow->words->text()),
          .leastTotal = utf8(filterRow->minTotal->text()),
          .onlyWithFigures = filterRow->onlyWithFigures->isChecked()};
}

library_window::MiningForm LibraryWindow::miningForm() { return miningPanel->form(); }

std::optional<std::uint64_t> LibraryWindow::currentRow() {
  const QModelIndex current = table->selectionModel()->currentIndex();
  // With no current cell (for example, an empty table) this gives no row rather than row 0.
  if (!current.isValid()) return std::nullopt;
  return static_cast<std::uint64_t>(current.row());
}

std::vector<std::uint64_t> LibraryWindow::selectedRows() {
  std::vector<std::uint64_t> rows;
  // `selectedRows` lists only rows whose every column is selected. Sorting makes the order
  // independent of the clicks: selecting row 7 and then row 2 gives {2, 7}.
  for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::uint64_t>(index.row()));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void LibraryWindow::setRows(library_window::KeywordRows* rows) { model->setRows(rows); }

void LibraryWindow::rowsChanged(const library_window::RowsShown& shown) {
  // The model is updated first, so its row count already holds when an index is built from
  // `select`.
  model->rowsChanged();
  if (shown.select) {
    const QModelIndex index = model->index(static_cast<int>(*shown.select), 0);
    // For `select` = 42, row 42's first cell becomes current, the whole row is selected, and it is
    // scrolled to the middle. With neither `select` nor `fromTop` set, the selection and scroll
    // position are kept.
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(index, QAbstractItemView::PositionAtCenter);
  } else if (shown.fromTop) {
    table->clearSelection();
    table->scrollToTop();
  }
}

void LibraryWindow::showOrder(const library_window::RowOrder& order) {
  // Showing the order is not the user asking for one.
  const QSignalBlocker quiet(table->horizontalHeader());
  // Without the blocker, the header's indicator-changed signal would make the sorting view call
  // `model->sort`, which would send a new sort request back to the controller. No column shows as
  // -1, which hides the arrow.
  table->horizontalHeader()->setSortIndicator(order.column ? static_cast<int>(*order.column) : -1,
                                              order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void LibraryWindow::showTitle(const std::string& title) { setWindowTitle(qtText(title)); }

void LibraryWindow::showStatus(const std::string& counts) { statusCounts->setText(qtText(counts)); }

// The note clears itself after 8 seconds, unless a later message replaces it first.
void LibraryWindow::showNote(const std::string& note) { statusBar()->showMessage(qtText(note), kStatusMessageMs); }

void LibraryWindow::showError(const std::string& title, const std::string& message) {
  QMessageBox::warning(this, qtText(title), qtText(message));
}

void LibraryWindow::showHistory(const std::vector<library_window::HistoryLine>& days) {
  historyPanel->setHistory(days);
}

void LibraryWindow::showNegativeWords(const std::vector<std::string>& words) { negativePanel->setWords(words); }

void LibraryWindow::showGroups(const std::vector<library_window::GroupLine>& lines, std::size_t current) {
  groupsPanel->setGroups(lines, current);
}

void LibraryWindow::showSeeds(const std::vector<std::string>& seeds) {
  QStringList lines;
  for (const std::string& seed : seeds) lines << qtText(seed);
  miningPanel->seeds->setPlainText(lines.join(QLatin1Char('\n')));
}

void LibraryWindow::showMiningSettings(int depth, int pauseMs, int jobs) { miningPanel->showSettings(depth, pauseMs, jobs); }

void LibraryWindow::showMining(const library_window::MiningShown& shown) { miningPanel->showProgress(shown); }

// `showJob` shares this message area with the notes, so ending a job also clears any note being
// shown.
void LibraryWindow::showJob(const std::optional<library_window::JobShown>& job) {
  if (!job) {
    jobProgress->hide();
    jobCancel->hide();
    statusBar()->clearMessage();
    return;
  }
  if (job->permille) {
    // The permille value fills a bar of 0 to 1000. With no value, a range of 0 to 0 turns the bar
    // into a busy indicator with no percentage.
    jobProgress->setRange(0, 1000);
    jobProgress->setValue(*job->permille);
  } else {
    jobProgress->setRange(0, 0);
  }
  jobProgress->show();
  jobCancel->show();
  statusBar()->showMessage(qtText(job->label));
}

void LibraryWindow::enable(const library_window::Commands& commands) {
  // The cached copy is what `showTableMenu`, `addTypedNegative`, `importNegativeWords` and
  // `chooseRootsFile` check.
  m_commands = commands;
  actionImport->setEnabled(commands.fileJobAllowed);
  actionExport->setEnabled(commands.fileJobAllowed);
  actionReport->setEnabled(commands.fileJobAllowed);
  negativePanel->setEnabled(commands.libraryOpen);
  groupsPanel->setEnabled(commands.libraryOpen);
  // Focus leaves a button about to be disabled for the one that takes over.
  const bool startFocused = miningPanel->start->hasFocus();
  const bool stopFocused = miningPanel->stop->hasFocus();
  miningPanel->start->setEnabled(commands.libraryOpen && !commands.mining);
  miningPanel->stop->setEnabled(commands.mining && !commands.stopping);
  miningPanel->seedsFile->setEnabled(!commands.mining);
  if (startFocused && commands.mining) miningPanel->stop->setFocus();
  if (stopFocused && !commands.mining) miningPanel->start->setFocus();
  // Once a cancel is under way, the button is disabled, so it cannot be pressed again.
  jobCancel->setEnabled(!commands.jobCancelling);
}

void LibraryWindow::openInBrowser(const std::filesystem::path& file) {
  // The local file is turned into a URL and opened with the desktop's default program for that
  // file type.
  QDesktopServices::openUrl(QUrl::fromLocalFile(fromPath(file)));
}

}  // namespace quorvane::library_window_qt
