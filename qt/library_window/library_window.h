#pragma once

// The library window: one big table of a library's keywords with its quick
// filter, the negative words, the groups, a keyword's history and mining.
// Its behaviour is the core's controller (library_window/library_controller.h);
// this shell makes the Qt controls, reads them for the controller and shows
// what it hands back.
//
// The window's thread never waits on the network or a long query: the core's
// threads post their events, which the window queues to its own thread.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "library_window/library_controller.h"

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

class LibraryWindow : public QMainWindow, private library_window::LibraryView {
  Q_OBJECT
 public:
  // `configFolder`: where the last library opened is remembered.
  explicit LibraryWindow(std::filesystem::path configFolder);
  ~LibraryWindow() override;

  // Opens `file` (a bad one gets a message box naming it, and the window
  // keeps what it had open); true when it is open now.
  bool openLibrary(const std::filesystem::path& file, bool create = false) { return m_controller.open(file, create); }
  // The library given on the command line, else the last one opened.
  void openAtStart(const std::optional<std::filesystem::path>& file) { m_controller.openAtStart(file); }

  // Where mining sends its requests (host or host:port); empty: the usual.
  void setMiningHost(std::string host) { m_controller.setServiceHost(std::move(host)); }

  [[nodiscard]] bool hasLibrary() const { return m_controller.hasLibrary(); }
  [[nodiscard]] bool mining() const { return m_controller.mining(); }
  [[nodiscard]] bool jobRunning() const { return m_controller.jobRunning(); }
  [[nodiscard]] library_window::RowCounts counts() const { return m_controller.counts(); }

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

  // What the user asks for, read from the controls and the dialogs and handed
  // to the controller.
  void newLibrary();
  void openLibraryDialog();
  void importKeywords();
  void exportRows();
  void writeReport();
  void showTableMenu(const QPoint& at);
  void addTypedNegative();
  void copySelection();
  void addNegativeFromPanel();
  void removeNegativeWords();
  void importNegativeWords();
  void groupChosen();
  void chooseRootsFile(library_window::RootsFile which);
  void seedsFromFile();

  // What the controller asks of the window.
  void post(library_window::Event event) override;
  void setTimer(library_window::Timer timer, std::chrono::milliseconds interval) override;
  void stopTimer(library_window::Timer timer) override;
  [[nodiscard]] library_window::FilterForm filterForm() override;
  [[nodiscard]] library_window::MiningForm miningForm() override;
  [[nodiscard]] std::optional<std::uint64_t> currentRow() override;
  [[nodiscard]] std::vector<std::uint64_t> selectedRows() override;
  void setRows(library_window::KeywordRows* rows) override;
  void rowsChanged(const library_window::RowsShown& shown) override;
  void showOrder(const library_window::RowOrder& order) override;
  void showTitle(const std::string& title) override;
  void showStatus(const std::string& counts) override;
  void showNote(const std::string& note) override;
  void showError(const std::string& title, const std::string& message) override;
  void showHistory(const std::vector<library_window::HistoryLine>& days) override;
  void showNegativeWords(const std::vector<std::string>& words) override;
  void showGroups(const std::vector<library_window::GroupLine>& lines, std::size_t current) override;
  void showSeeds(const std::vector<std::string>& seeds) override;
  void showMiningSettings(int depth, int pauseMs, int jobs) override;
  void showMining(const library_window::MiningShown& shown) override;
  void showJob(const std::optional<library_window::JobShown>& job) override;
  void enable(const library_window::Commands& commands) override;
  void openInBrowser(const std::filesystem::path& file) override;

  // How long a line in the status bar stays.
  static constexpr int kStatusMessageMs = 8000;

  QTimer m_refreshTimer;
  QTimer m_groupsTimer;
  library_window::Commands m_commands;
  // Last: it ends the core's threads before the controls they report to go.
  library_window::Controller m_controller;
};

}  // namespace quorvane::library_window_qt
