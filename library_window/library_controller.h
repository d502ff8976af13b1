#pragma once

// The library window's behaviour, written once for both shells. The
// controller owns the open library, its rows and the three kinds of long work
// (the mining run, one file job at a time, the groups), and decides what
// follows each user action and each result. The shell only makes controls,
// reads them when asked (LibraryView's forms), and shows what it is handed,
// in UTF-8 and numbers.
//
// Threads: every Controller function runs on the window's thread. The core's
// threads announce their results through LibraryView::post(), from their own
// threads; the shell hands each event back to take() on the window's thread.
// The controller's destructor ends every job and waits for its thread, so a
// shell that owns its controller gets no post() after it is gone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/translate.h"
#include "library_window/jobs.h"
#include "library_window/keyword_rows.h"
#include "library_window/library_document.h"
#include "library_window/mining_job.h"
#include "library_window/shown_texts.h"
#include "library_window/texts.h"

namespace quorvane::library_window {

// What a core thread announces.
enum class Event { Rows, Groups, Mining, Job };

// The shell's timers: each repeats until stopped; starting a running one
// starts its count again.
enum class Timer { Refresh, Groups };

// The filter row, as typed.
struct FilterForm {
  std::string words;
  std::string leastTotal;
  bool onlyWithFigures = false;
};

// The mining panel, as typed.
struct MiningForm {
  std::string seeds;  // one a line
  std::string depth;
  std::string pauseMs;
  std::string jobs;
  bool volumes = false;
};

// What the user may do now.
struct Commands {
  bool libraryOpen = false;
  bool fileJobAllowed = false;  // import, export, report: a library open and no job running
  bool mining = false;          // a run goes on: its settings stay as they are
  bool stopping = false;        // its stop was asked for; it ends after the request in flight
  bool jobCancelling = false;

  friend bool operator==(const Commands&, const Commands&) = default;
};

// After a new result of the rows: the table shows its top, or selects `select`
// and keeps it in view, or stays where it was (new keywords while mining must
// not throw the reader back).
struct RowsShown {
  bool fromTop = false;
  std::optional<std::uint64_t> select;
};

struct MiningShown {
  std::string line;  // progressLine()
  int permille = 0;  // the bar: how much of the depth being expanded is done
};

// A file job's row in the status bar.
struct JobShown {
  std::string label;             // "Export  kw.xlsx"
  std::optional<int> permille;  // how much is done, out of a thousand; nothing: not known yet (a busy bar)
};

class LibraryView {
 public:
  virtual ~LibraryView() = default;

  // From any thread: hand `event` to Controller::take() on the window's.
  virtual void post(Event event) = 0;
  virtual void setTimer(Timer timer, std::chrono::milliseconds interval) = 0;
  virtual void stopTimer(Timer timer) = 0;

  [[nodiscard]] virtual FilterForm filterForm() = 0;
  [[nodiscard]] virtual MiningForm miningForm() = 0;
  // The table's current row and its selected rows (ascending).
  [[nodiscard]] virtual std::optional<std::uint64_t> currentRow() = 0;
  [[nodiscard]] virtual std::vector<std::uint64_t> selectedRows() = 0;

  // The rows the table shows; nothing with no library. Handed before they
  // are destroyed, so that the table never reads rows that are gone.
  virtual void setRows(KeywordRows* rows) = 0;
  virtual void rowsChanged(const RowsShown& shown) = 0;
  virtual void showOrder(const RowOrder& order) = 0;
  virtual void showTitle(const std::string& title) = 0;
  virtual void showStatus(const std::string& counts) = 0;
  // A passing line: a job's summary, a run's end, what was not added.
  virtual void showNote(const std::string& note) = 0;
  // A message box: the program's name, or what failed, as its title.
  virtual void showError(const std::string& title, const std::string& message) = 0;
  virtual void showHistory(const std::vector<HistoryLine>& days) = 0;
  virtual void showNegativeWords(const std::vector<std::string>& words) = 0;
  // The groups list; the row `current` is made current (0 is the 全部 row).
  virtual void showGroups(const std::vector<GroupLine>& lines, std::size_t current) = 0;
  virtual void showSeeds(const std::vector<std::string>& seeds) = 0;
  // The mining settings a run was started with, after their ranges.
  virtual void showMiningSettings(int depth, int pauseMs, int jobs) = 0;
  virtual void showMining(const MiningShown& shown) = 0;
  virtual void showJob(const std::optional<JobShown>& job) = 0;
  virtual void enable(const Commands& commands) = 0;
  virtual void openInBrowser(const std::filesystem::path& file) = 0;
};

// Where the roots' word files are remembered.
enum class RootsFile { Words, StopRoots };

class Controller {
 public:
  // `configFolder`: where the last library opened is remembered.
  Controller(LibraryView& view, std::filesystem::path configFolder);
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Where mining sends its requests (host or host:port); empty: the usual.
  void setServiceHost(std::string host) { m_serviceHost = std::move(host); }

  // Opens `file`, or makes it when `create`. A bad file gets an error naming
  // it, and the library open before stays open. True when `file` is open.
  bool open(const std::filesystem::path& file, bool create = false);
  // The library named on the command line, else the last one opened.
  void openAtStart(const std::optional<std::filesystem::path>& file);
  // Ends the run (after its request in flight, keeping what it fetched) and
  // the jobs (a cancelled export leaves no file), then closes the library.
  void close();

  void take(Event event);
  void timerFired(Timer timer);

  [[nodiscard]] bool hasLibrary() const { return m_document.has_value(); }
  [[nodiscard]] LibraryDocument* document() { return m_document ? &*m_document : nullptr; }
  [[nodiscard]] KeywordRows* rows() { return m_rows.get(); }
  [[nodiscard]] RowCounts counts() const;
  [[nodiscard]] bool mining() const { return m_mining != nullptr; }
  // The run's progress; once it has ended, how it ended.
  [[nodiscard]] std::optional<MiningProgress> miningProgress() const;
  [[nodiscard]] bool jobRunning() const { return m_job != nullptr; }
  [[nodiscard]] bool fileJobAllowed() const { return m_document && !m_job; }

  // The table.
  void filterChanged();
  void sortBy(Column column);
  void currentRowChanged();
  void groupChosen(std::size_t line);  // 0: 全部
  // The keywords of the selected rows, in the table's order.
  [[nodiscard]] std::vector<std::string> selectedKeywords();

  // Negative words. A word already there, or one that is nothing once
  // normalised, is not added, and a note says so.
  void addNegativeWords(const std::vector<std::string>& words);
  void addSelectedAsNegative();
  // The panel's box (a word a line); true when all were added, so that the
  // box may be emptied.
  [[nodiscard]] bool addTypedNegativeWords(std::string_view text);
  // The words at these places of the list last shown.
  void removeNegativeWords(const std::vector<std::size_t>& places);
  void importNegativeWords(const std::filesystem::path& file);

  // The groups are cut again with the chosen file.
  void chooseRootsFile(RootsFile which, const std::filesystem::path& file);

  // Mining.
  void startMining();
  void mineFromSelection();
  void stopMining();
  void seedsFromFile(const std::filesystem::path& file);

  // Export, import, report: one at a time; each asks fileJobAllowed() first.
  void importKeywords(const std::filesystem::path& list);
  void exportRows(const std::filesystem::path& target, ExportFormat format);
  void writeReport(const std::filesystem::path& target);
  void cancelJob();

 private:
  enum class JobKind { Export, Import, Report };
  void startJob(JobKind kind, std::unique_ptr<Job> job, std::filesystem::path target);
  void takeRows();
  void takeGroups();
  void takeMining();
  void takeJob();
  void considerGroups(bool always = false);
  void startGroups();
  void showNegativeWords();
  void afterNegativeWordsChanged();
  void showStatus();
  void showCommands();
  [[nodiscard]] std::function<void()> poster(Event event);
  // Runs a call into the open library; what it throws (a full disk, a
  // library another program holds too long) is shown, not let loose in the
  // shell's event loop. False when it threw.
  bool guarded(const std::function<void()>& call);
  void error(const std::string& message, const i18n::Message& title = texts::kProgram);

  LibraryView& m_view;
  std::filesystem::path m_configFolder;
  std::string m_serviceHost;

  // Declared in the order they are made; close() ends them in the reverse
  // order, as the destructor would: the jobs first, then the rows, then the
  // library.
  std::optional<LibraryDocument> m_document;
  std::unique_ptr<KeywordRows> m_rows;
  std::unique_ptr<GroupsJob> m_groups;
  std::unique_ptr<Job> m_job;
  std::unique_ptr<MiningJob> m_mining;
  std::optional<MiningProgress> m_lastRun;  // how the last run ended

  std::vector<std::string> m_negativeWords;  // as the list shows them
  bool m_stopping = false;
  bool m_jobCancelling = false;
  JobKind m_jobKind = JobKind::Export;
  std::filesystem::path m_jobTarget;

  // The table's view after the next result: from the top (a new filter), or
  // the keyword a sort keeps selected.
  bool m_viewFromTop = true;
  std::optional<std::int64_t> m_followId;

  // The groups: what they were last counted for (a result that only put the
  // same rows in another order needs no new count), whether the count timer
  // runs, and whether a count was asked for while one ran.
  struct Grouped {
    RowFilter filter;
    RowCounts counts;
  };
  std::optional<Grouped> m_grouped;
  std::vector<GroupRow> m_groupRows;
  bool m_groupsTimerSet = false;
  bool m_groupsAgain = false;
};

}  // namespace quorvane::library_window
