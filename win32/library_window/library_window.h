#pragma once

// The library window on Windows: a thin shell of Win32 controls over the
// toolkit-free core of library_window/. Its behaviour is the core's
// controller (library_window/library_controller.h); this shell makes the
// controls, reads them for the controller and shows what it hands back. The
// core's threads post a private message to this window, which hands it to
// the controller on its own thread; that thread never waits on the network
// or a long query.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library_window/library_controller.h"
#include "win32/controls.h"
#include "win32/handles.h"
#include "win32/library_window/keyword_table.h"

namespace quorvane {

// A child control of any class: a caption, a style, a place set later.
class ChildCtrl : public Control {
 public:
  void create(HWND parent, int id, const wchar_t* className, DWORD style, DWORD extendedStyle, const std::wstring& text);
};

class LibraryWindow : private library_window::LibraryView {
 public:
  // Creates the window hidden, with its controls; `configFolder` keeps the
  // last library opened.
  LibraryWindow(HINSTANCE instance, std::filesystem::path configFolder);
  virtual ~LibraryWindow();
  LibraryWindow(const LibraryWindow&) = delete;
  LibraryWindow& operator=(const LibraryWindow&) = delete;

  void show(int showCommand = SW_SHOWNORMAL);
  [[nodiscard]] HWND hwnd() const { return m_hwnd; }

  // Opens `file` (a new library when `create`); a bad file gets a message box
  // naming it and the reason, and the window keeps what it had open.
  bool openLibrary(const std::filesystem::path& file, bool create = false) { return m_controller.open(file, create); }
  [[nodiscard]] bool hasLibrary() const { return m_controller.hasLibrary(); }
  [[nodiscard]] library_window::KeywordRows* rows() { return m_controller.rows(); }
  [[nodiscard]] library_window::LibraryDocument* document() { return m_controller.document(); }
  [[nodiscard]] bool mining() const { return m_controller.mining(); }
  [[nodiscard]] bool jobRunning() const { return m_controller.jobRunning(); }
  [[nodiscard]] std::optional<library_window::MiningProgress> miningProgress() const {
    return m_controller.miningProgress();
  }

  // Dispatches Ctrl+F and the other shortcuts, and Tab between the controls;
  // true when `message` has been handled.
  bool preTranslate(MSG& message);

  // The table's context menu, as it shows on a right-click (the caller
  // destroys it).
  [[nodiscard]] HMENU makeContextMenu() const;

  // Control and command ids; none is IDOK or IDCANCEL, which the dialog
  // keys send.
  enum Id : int {
    kFilterLabelId = 100,
    kFilterId,
    kMinTotalLabelId,
    kMinTotalId,
    kOnlyWithFiguresId,
    kTableLabelId,
    kTableId,
    kNegativeLabelId,
    kNegativeListId,
    kNegativeInputLabelId,
    kNegativeInputId,
    kNegativeAddId,
    kNegativeRemoveId,
    kNegativeImportId,
    kGroupsLabelId,
    kGroupsId,
    kWordsFileId,
    kStopRootsFileId,
    kHistoryLabelId,
    kHistoryId,
    kMiningLabelId,
    kSeedsLabelId,
    kSeedsId,
    kSeedsFileId,
    kDepthLabelId,
    kDepthId,
    kVolumesId,
    kPauseLabelId,
    kPauseId,
    kJobsLabelId,
    kJobsId,
    kStartId,
    kStopId,
    kProgressLabelId,
    kProgressId,
    kCountsId,
    kJobLabelId,
    kJobProgressId,
    kJobCancelId,
    kStatusId,
    // Menu and context-menu commands.
    kMenuNewId = 300,
    kMenuOpenId,
    kMenuImportId,
    kMenuExportId,
    kMenuReportId,
    kMenuQuitId,
    kFocusFilterId,
    kAddSelectedAsNegativeId,
    kAddTypedNegativeId,
    kMineFromSelectionId,
    kCopyId,
    kSortFirstId,  // one a column, in column order
  };

  // The controls, in creation (and tab) order.
  ChildCtrl filterLabel, filter, minTotalLabel, minTotal, onlyWithFigures;
  ChildCtrl tableLabel;
  KeywordTable table;
  ChildCtrl negativeLabel, negativeList, negativeInputLabel, negativeInput, negativeAdd, negativeRemove,
      negativeImport;
  ChildCtrl groupsLabel, groups, wordsFile, stopRootsFile;
  ChildCtrl historyLabel, history;
  ChildCtrl miningLabel, seedsLabel, seeds, seedsFile, depthLabel, depth, volumes, pauseLabel, pause, jobsLabel,
      jobs, start, stop, progressLabel, progress, counts;
  ChildCtrl jobLabel, jobProgress, jobCancel;
  ChildCtrl status;

  [[nodiscard]] std::vector<Control*> controls();

  // Seams for tests: where the file dialogs' answers and the shell's "open"
  // go. By default they show the real dialogs and open the real browser.
  virtual std::optional<std::filesystem::path> askFileToOpen(const std::vector<std::string_view>& types);
  virtual std::optional<std::filesystem::path> askFileToSave(const std::vector<std::string_view>& types,
                                                             const std::vector<std::wstring_view>& extensions);
  void openInBrowser(const std::filesystem::path& file) override;
  // The service host mining asks; empty for the one quorvane-batch would.
  void setServiceHost(std::string host) { m_controller.setServiceHost(std::move(host)); }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void createMenu();
  void createControls();
  void layout();
  [[nodiscard]] int scale(int value) const;
  // The width a control needs for its caption in the window's font, `extra`
  // added (a check box's box, a button's edges), and at least `least`: the
  // captions differ from one language to another.
  [[nodiscard]] int fit(const Control& control, int least, int extra = 0) const;
  void place(Control& control, int left, int top, int width, int height);
  void onCommand(int id, int notification);
  LRESULT onNotify(const NMHDR& header);
  void onContextMenu(HWND from, LPARAM position);
  void onClose();
  void onDestroyed();
  void onDroppedFiles(WPARAM drop);  // an HDROP
  void onNextControl(WPARAM wParam, LPARAM lParam);
  void onDialogKey(int id);

  // What the user asks for, read from the controls and the dialogs and handed
  // to the controller.
  void newLibrary();
  void chooseLibrary();
  void importKeywords();
  void exportShown();
  void writeReport();
  void addNegativeWord();
  void removeNegativeWord();
  void importNegativeWords();
  void addTypedNegative();
  void copySelection();
  void chooseRootsFile(library_window::RootsFile which);
  void loadSeedsFromFile();
  void onGroupChosen();
  void showJobRow(bool shown);
  void message(const std::string& text, UINT icon = MB_ICONINFORMATION);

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
  void showStatus(const std::string& countsLine) override;
  void showNote(const std::string& note) override;
  void showError(const std::string& title, const std::string& text) override;
  void showHistory(const std::vector<library_window::HistoryLine>& days) override;
  void showNegativeWords(const std::vector<std::string>& words) override;
  void showGroups(const std::vector<library_window::GroupLine>& lines, std::size_t current) override;
  void showSeeds(const std::vector<std::string>& lines) override;
  void showMiningSettings(int depthValue, int pauseMs, int jobsValue) override;
  void showMining(const library_window::MiningShown& shown) override;
  void showJob(const std::optional<library_window::JobShown>& job) override;
  void enable(const library_window::Commands& commands) override;

  HWND m_hwnd = nullptr;
  HMENU m_menu = nullptr;
  HACCEL m_accelerators = nullptr;
  int m_dpi = USER_DEFAULT_SCREEN_DPI;
  OwnedFont m_font;
  OwnedFont m_headingFont;
  OwnedIcon m_bigIcon;
  OwnedIcon m_smallIcon;
  // Where the core's threads post to; none once the window is gone.
  std::atomic<HWND> m_postTarget = nullptr;
  library_window::Commands m_commands;
  std::size_t m_groupLines = 0;
  bool m_fillingGroups = false;
  bool m_closing = false;
  // Last: it ends the core's threads before the window's parts go.
  library_window::Controller m_controller;
};

}  // namespace quorvane
