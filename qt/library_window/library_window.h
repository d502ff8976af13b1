#pragma once

// The library window: one big table of a library's keywords with its quick
// filter, the negative words, the groups, a keyword's history and mining,
// over the toolkit-free core in library_window/.
//
// The window's thread never waits on the network or a long query: the table's
// rows, mining, export, import, the report and the groups each run on a
// thread of the core's own, which announces results through a callback; the
// window marshals that to its own thread and takes the result there.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "library_window/jobs.h"
#include "library_window/keyword_rows.h"
#include "library_window/library_document.h"
#include "library_window/mining_job.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvane::library_window_qt {

class FilterRow;
class GroupsPanel;
class HistoryPanel;
class KeywordTableModel;
class KeywordTableView;
class MiningPanel;
class NegativePanel;

class LibraryWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `configFolder`: where the last library opened is remembered.
  explicit LibraryWindow(std::filesystem::path configFolder);
  ~LibraryWindow() override;

  // Opens `file` (a bad one gets a message box naming it, and the window
  // keeps what it had open); true when it is open now.
  bool openLibrary(const std::filesystem::path& file, bool create = false);
  // The library given on the command line, else the last one opened.
  void openAtStart(const std::optional<std::filesystem::path>& file);

  // Where mining sends its requests (host or host:port); empty: the usual.
  void setMiningHost(std::string host) { m_miningHost = std::move(host); }

  [[nodiscard]] bool hasLibrary() const { return m_document.has_value(); }
  [[nodiscard]] bool mining() const { return m_mining != nullptr; }
  [[nodiscard]] bool jobRunning() const { return m_job != nullptr; }
  [[nodiscard]] library_window::RowCounts counts() const;

  // The parts, for tests and for the keyboard's sake named as well.
  FilterRow* filterRow = nullptr;
  KeywordTableView* table = nullptr;
  KeywordTableModel* model = nullptr;
  NegativePanel* negativePanel = nullptr;
  GroupsPanel* groupsPanel = nullptr;
  HistoryPanel* historyPanel = nullptr;
  MiningPanel* miningPanel = nullptr;
  QLabel* statusCounts = nullptr;
  QProgressBar* jobProgress = nullptr;
  QPushButton* jobCancel = nullptr;
  QAction* actionNew = nullptr;
  QAction* actionOpen = nullptr;
  QAction* actionImport = nullptr;
  QAction* actionExport = nullptr;
  QAction* actionReport = nullptr;
  QAction* actionQuit = nullptr;
  QAction* actionAddAsNegative = nullptr;
  QAction* actionAddTypedNegative = nullptr;
  QAction* actionMineFromSelection = nullptr;
  QAction* actionCopy = nullptr;
  std::array<QAction*, library_window::kColumnCount> sortActions{};

 signals:
  // The table has taken a new result of the core (its rows or counts).
  void rowsTaken();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A library file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createMenus();
  void createControls();
  void initActionsConnections();

  // File menu.
  void newLibrary();
  void openLibraryDialog();
  void importKeywords();
  void exportRows();
  void writeReport();

  // The table.
  void filterChanged();
  void takeRows();
  // A sort keeps the current keyword selected and in view.
  void followCurrentKeyword();
  void showFollowedKeyword();
  void updateStatus();
  void showHistory();
  void showTableMenu(const QPoint& at);
  [[nodiscard]] QStringList selectedKeywords() const;
  void addSelectedAsNegative();
  void addTypedNegative();
  void mineFromSelection();
  void copySelection();

  // Negative words.
  void addNegativeWords(const QStringList& words);
  void addNegativeFromPanel();
  void removeNegativeWords();
  void importNegativeWords();
  void negativeWordsChanged();

  // Groups.
  void groupsWanted();
  void sortFromKeyboard(int column);
  [[nodiscard]] bool sameRowsAsGrouped() const;
  void startGroups();
  void takeGroups();
  void groupChosen();
  void chooseRootsFile(const std::string& setting);

  // Mining.
  void startMining();
  void stopMining();
  void seedsFromFile();
  void takeMiningProgress();

  // Export, import, report: one at a time, shown in the status bar.
  void startJob(std::unique_ptr<library_window::Job> job, std::function<void()> onSuccess);
  void takeJobState();
  void cancelJob();
  [[nodiscard]] std::function<void()> notifier(void (LibraryWindow::*take)());

  void closeLibrary();
  void updateTitle();
  void updateActions();
  void showError(const QString& text);
  // Runs a call into the open library; what it throws (a full disk, a
  // library another program holds too long) is shown, not let loose in the
  // event loop. False when it threw.
  bool guarded(const std::function<void()>& call);

  // How long a line in the status bar stays.
  static constexpr int kStatusMessageMs = 8000;

  std::filesystem::path m_configFolder;
  std::string m_miningHost;
  std::optional<library_window::LibraryDocument> m_document;
  std::unique_ptr<library_window::KeywordRows> m_rows;
  std::unique_ptr<library_window::MiningJob> m_mining;
  std::unique_ptr<library_window::Job> m_job;
  std::function<void()> m_jobSucceeded;
  std::unique_ptr<library_window::GroupsJob> m_groups;
  bool m_groupsStale = false;
  // What the groups last asked for were cut from: a result that only put the
  // same rows in another order needs no new groups.
  std::optional<library_window::RowFilter> m_groupedFilter;
  library_window::RowCounts m_groupedCounts;
  // Counts new rows in while mining, a few times a second.
  QTimer m_refreshTimer;
  // Holds the groups back while the rows still change (typing, mining).
  QTimer m_groupsTimer;
  bool m_scrollToTop = false;
  std::optional<std::int64_t> m_followId;  // the keyword a sort keeps selected, until the sorted rows come
};

}  // namespace quorvane::library_window_qt
