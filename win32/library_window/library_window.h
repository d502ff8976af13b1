#pragma once

// The library window on Windows: a thin shell of Win32 controls over the
// toolkit-free core of library_window/. The core's long work runs on threads
// of its own and says so through notify callbacks; these post a private
// message to this window, and the window reads the result on its own thread.
// The window thread itself never waits on the network or a long query.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library_window/jobs.h"
#include "library_window/keyword_rows.h"
#include "library_window/library_document.h"
#include "library_window/mining_job.h"
#include "win32/controls.h"
#include "win32/handles.h"
#include "win32/library_window/keyword_table.h"

namespace quorvane {

// A child control of any class: a caption, a style, a place set later.
class ChildCtrl : public Control {
 public:
  void create(HWND parent, int id, const wchar_t* className, DWORD style, DWORD extendedStyle, const std::wstring& text);
};

class LibraryWindow {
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
  bool openLibrary(const std::filesystem::path& file, bool create = false);
  [[nodiscard]] bool hasLibrary() const { return m_document.has_value(); }
  [[nodiscard]] library_window::KeywordRows* rows() { return m_rows.get(); }
  [[nodiscard]] library_window::LibraryDocument* document() { return m_document ? &*m_document : nullptr; }
  [[nodiscard]] bool mining() const;
  [[nodiscard]] bool jobRunning() const { return m_job != nullptr; }
  [[nodiscard]] std::optional<library_window::MiningProgress> miningProgress() const;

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
  virtual void openInBrowser(const std::filesystem::path& file);
  // The service host mining asks; empty for the one quorvane-batch would.
  std::string serviceHost;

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

  // The library and its table.
  void closeLibrary();
  void showTitle();
  void onRowsChanged();
  void applyFilter();
  void sortBy(int column);
  void showStatus();
  void showHistory();
  void fillNegativeWords();
  void afterNegativeWordsChanged();

  // The commands.
  void newLibrary();
  void chooseLibrary();
  void importKeywords();
  void exportShown();
  void writeReport();
  void addNegativeWord();
  void removeNegativeWord();
  void importNegativeWords();
  void addSelectedAsNegative();
  void addTypedNegative();
  void mineFromSelection();
  void copySelection();
  void chooseRootsFile(const char* setting);
  void loadSeedsFromFile();
  void startMining();
  void stopMining();
  void onMiningProgress();
  void onRefreshTick();

  // The groups of the shown rows and the other long jobs.
  void startGroups();
  void onGroupsChanged();
  void onGroupChosen();
  enum class JobKind { None, Export, Import, Report };
  void startJob(JobKind kind, std::unique_ptr<library_window::Job> job, std::filesystem::path target);
  void onJobChanged();
  void showJobRow(bool shown);
  [[nodiscard]] std::vector<std::string> selectedKeywords();
  void message(const std::wstring& text, UINT icon = MB_ICONINFORMATION);
  [[nodiscard]] std::function<void()> poster(UINT message) const;

  HWND m_hwnd = nullptr;
  HMENU m_menu = nullptr;
  HACCEL m_accelerators = nullptr;
  int m_dpi = USER_DEFAULT_SCREEN_DPI;
  OwnedFont m_font;
  OwnedFont m_headingFont;
  OwnedIcon m_bigIcon;
  OwnedIcon m_smallIcon;
  std::filesystem::path m_configFolder;

  std::optional<library_window::LibraryDocument> m_document;
  std::unique_ptr<library_window::KeywordRows> m_rows;
  std::unique_ptr<library_window::MiningJob> m_mining;
  std::unique_ptr<library_window::GroupsJob> m_groups;
  // Groups jobs cancelled for newer ones, kept until their threads have
  // ended: a job's last step (the word lists, the grouping) does not look at
  // its cancel, and the window does not wait for it.
  std::vector<std::unique_ptr<library_window::GroupsJob>> m_cancelledGroups;
  std::vector<library_window::GroupRow> m_groupRows;
  std::unique_ptr<library_window::Job> m_job;
  JobKind m_jobKind = JobKind::None;
  std::filesystem::path m_jobTarget;
  bool m_viewFromTop = true;
  std::optional<std::int64_t> m_followId;  // the keyword a sort keeps selected, until the sorted rows come
  bool m_groupsWanted = false;
  bool m_groupsTimerSet = false;  // kGroupsTimer is counting down
  bool m_fillingGroups = false;
  bool m_closing = false;
};

}  // namespace quorvane
