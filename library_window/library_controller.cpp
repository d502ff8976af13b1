#include "library_window/library_controller.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "files/file_access.h"
#include "files/word_list_file.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"

namespace quorvane::library_window {
namespace {

namespace fs = std::filesystem;

constexpr const char* settingOf(RootsFile which) {
  return which == RootsFile::Words ? "roots.words" : "roots.stop";
}

}  // namespace

Controller::Controller(LibraryView& view, fs::path configFolder)
    : m_view(view), m_configFolder(std::move(configFolder)) {}

Controller::~Controller() { close(); }

std::function<void()> Controller::poster(Event event) {
  // Called on the core's threads. The controller ends every job, and waits
  // for its thread, before the view it posts to can go.
  return [view = &m_view, event] { view->post(event); };
}

bool Controller::guarded(const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& failure) {
    error(failure.what());
    return false;
  }
}

void Controller::error(const std::string& message, const i18n::Message& title) {
  m_view.showError(std::string(title.text()), message);
}

// Opening and closing ---------------------------------------------------------

bool Controller::open(const fs::path& file, bool create) {
  OpenError error;
  std::optional<LibraryDocument> document = LibraryDocument::open(file, create, error);
  if (!document) {
    this->error(error.message, texts::kCannotOpen);
    return false;
  }
  close();
  m_document = std::move(document);
  m_rows = std::make_unique<KeywordRows>(m_document->file(), poster(Event::Rows));
  m_view.setRows(m_rows.get());
  // A library starts in the order its keywords came in, with the filter the
  // row shows.
  m_view.showOrder(m_rows->order());
  m_viewFromTop = true;
  m_followId.reset();
  filterChanged();
  showNegativeWords();
  rememberLibrary(m_configFolder, m_document->file());
  m_view.showTitle(windowTitle(files::utf8OfPath(m_document->file().filename())));
  showStatus();
  showCommands();
  return true;
}

void Controller::openAtStart(const std::optional<fs::path>& file) {
  if (file) {
    (void)open(*file);
    return;
  }
  if (const std::optional<fs::path> last = lastLibrary(m_configFolder)) (void)open(*last);
}

void Controller::close() {
  m_view.stopTimer(Timer::Refresh);
  m_view.stopTimer(Timer::Groups);
  m_groupsTimerSet = false;
  // Each waits for its thread: the run ends after the request in flight,
  // keeping all it fetched; a cancelled export leaves no file. The rows go
  // after every job that reads them, and the library last.
  m_mining.reset();
  m_job.reset();
  m_groups.reset();
  m_view.setRows(nullptr);
  m_rows.reset();
  const bool wasOpen = m_document.has_value();
  m_document.reset();
  m_lastRun.reset();
  m_stopping = false;
  m_jobCancelling = false;
  m_groupsAgain = false;
  m_grouped.reset();
  m_groupRows.clear();
  m_negativeWords.clear();
  m_followId.reset();
  if (!wasOpen) return;
  m_view.showJob(std::nullopt);
  m_view.showGroups({}, 0);
  m_view.showHistory({});
  m_view.showNegativeWords({});
  m_view.showTitle(windowTitle(std::nullopt));
  showStatus();
  showCommands();
}

void Controller::take(Event event) {
  switch (event) {
    case Event::Rows: return takeRows();
    case Event::Groups: return takeGroups();
    case Event::Mining: return takeMining();
    case Event::Job: return takeJob();
  }
}

void Controller::timerFired(Timer timer) {
  switch (timer) {
    case Timer::Refresh:
      if (m_rows) m_rows->refresh();
      return;
    case Timer::Groups:
      m_view.stopTimer(Timer::Groups);
      m_groupsTimerSet = false;
      startGroups();
      return;
  }
}

RowCounts Controller::counts() const { return m_rows ? m_rows->counts() : RowCounts{}; }

std::optional<MiningProgress> Controller::miningProgress() const {
  if (!m_mining) return m_lastRun;
  return m_mining->progress();
}

void Controller::showStatus() { m_view.showStatus(statusLine(m_rows ? std::optional(m_rows->counts()) : std::nullopt)); }

void Controller::showCommands() {
  m_view.enable(Commands{.libraryOpen = m_document.has_value(),
                         .fileJobAllowed = fileJobAllowed(),
                         .mining = m_mining != nullptr,
                         .stopping = m_stopping,
                         .jobCancelling = m_jobCancelling});
}

// The table ---------------------------------------------------------------

void Controller::filterChanged() {
  if (!m_rows) return;
  const FilterForm form = m_view.filterForm();
  RowFilter filter;
  filter.words = form.words;
  filter.minTotal = leastTotal(form.leastTotal);
  filter.onlyWithFigures = form.onlyWithFigures;
  // The groups are those of the rows the other filters leave: a new filter
  // has groups of its own, and the group chosen among the old ones goes.
  const RowFilter& now = m_rows->filter();
  if (filter.words == now.words && filter.minTotal == now.minTotal && filter.onlyWithFigures == now.onlyWithFigures) {
    return;
  }
  m_viewFromTop = true;
  m_followId.reset();
  m_rows->setFilter(std::move(filter));
}

void Controller::sortBy(Column column) {
  if (!m_rows) return;
  const RowOrder order = nextOrder(m_rows->order(), column);
  // The current keyword stays selected and in view: it is found again in the
  // first result, which is in the new order.
  m_followId.reset();
  const std::optional<std::uint64_t> current = m_view.currentRow();
  if (current && *current < m_rows->counts().shown) m_followId = m_rows->row(*current).id;
  m_viewFromTop = !m_followId;
  m_rows->setOrder(order);
  m_view.showOrder(order);
}

void Controller::takeRows() {
  if (!m_rows) return;
  if (m_rows->takeResult()) {
    RowsShown shown;
    shown.fromTop = m_viewFromTop;
    if (m_followId) {
      shown.select = m_rows->rowOf(*m_followId);
      m_followId.reset();
      shown.fromTop = !shown.select;
    }
    m_viewFromTop = false;
    m_view.rowsChanged(shown);
    currentRowChanged();
    considerGroups();
  }
  showStatus();
}

void Controller::currentRowChanged() {
  const std::optional<std::uint64_t> current = m_view.currentRow();
  std::vector<DayFigures> days;
  if (m_document && m_rows && current && *current < m_rows->counts().shown) {
    const std::int64_t id = m_rows->row(*current).id;
    guarded([&] { days = m_document->history(id); });
  }
  m_view.showHistory(historyLines(days));
}

std::vector<std::string> Controller::selectedKeywords() {
  std::vector<std::string> keywords;
  if (!m_rows) return keywords;
  const std::uint64_t shown = m_rows->counts().shown;
  const std::vector<std::uint64_t> selected = m_view.selectedRows();
  if (selected.empty() || shown == 0) return keywords;
  m_rows->prepareRows(std::min(selected.front(), shown - 1), std::min(selected.back(), shown - 1));
  for (const std::uint64_t row : selected) {
    if (row < shown) keywords.push_back(m_rows->row(row).keyword);
  }
  return keywords;
}

// Groups ------------------------------------------------------------------

void Controller::considerGroups(bool always) {
  // While a group is chosen the table shows that group alone; the list keeps
  // the groups it had, so that another can be chosen. Rows still being read
  // are not worth cutting.
  if (!m_rows || m_rows->filter().group) return;
  const RowCounts now = m_rows->counts();
  if (now.loading) return;
  const bool mining = m_mining != nullptr;
  // A sort changes neither the filter nor the counts. A run's new figures
  // may change neither either, which is why a running miner always recounts.
  const bool sameRows = m_grouped && m_grouped->filter == m_rows->filter() && m_grouped->counts.shown == now.shown &&
                        m_grouped->counts.inLibrary == now.inLibrary && m_grouped->counts.hidden == now.hidden;
  if (!always && !mining && sameRows) return;
  // Typing puts the count off until the typing stops; a run's rows, which
  // change all the time, do not put off the count already waiting.
  if (mining && m_groupsTimerSet) return;
  m_view.setTimer(Timer::Groups, mining ? kGroupsDelayWhileMining : kGroupsDelay);
  m_groupsTimerSet = true;
}

void Controller::startGroups() {
  if (!m_rows || !m_document) return;
  if (m_groups) {
    // One count at a time: a million keywords' roots are not held twice. The
    // newer rows are counted when this one has ended.
    m_groups->cancel();
    m_groupsAgain = true;
    return;
  }
  m_groupsAgain = false;
  m_grouped = Grouped{m_rows->filter(), m_rows->counts()};
  m_groups = library_window::startGroups(m_document->file(), m_rows->shownIds(), poster(Event::Groups));
}

void Controller::takeGroups() {
  if (!m_groups) return;
  const JobState state = m_groups->state();
  if (!state.finished) return;
  if (state.error.empty() && !state.cancelled) {
    m_groupRows = m_groups->groups();
    std::size_t current = 0;
    if (m_rows && m_rows->filter().group) {
      const auto chosen = std::find_if(m_groupRows.begin(), m_groupRows.end(),
                                       [&](const GroupRow& group) { return group.root == *m_rows->filter().group; });
      if (chosen != m_groupRows.end()) current = static_cast<std::size_t>(chosen - m_groupRows.begin()) + 1;
    }
    m_view.showGroups(groupLines(m_groupRows), current);
  } else {
    m_grouped.reset();  // nothing shown of these rows yet
    if (!state.error.empty()) m_view.showNote(state.error);
  }
  m_groups.reset();
#ifdef __GLIBC__
  // Cutting a million keywords into roots takes tens of MiB that the job has
  // given back by now; hand them to the system rather than keep them.
  malloc_trim(0);
#endif
  if (m_groupsAgain) startGroups();
}

void Controller::groupChosen(std::size_t line) {
  if (!m_rows) return;
  RowFilter filter = m_rows->filter();
  if (line == 0) {
    filter.group.reset();
  } else if (line - 1 < m_groupRows.size()) {
    filter.group = m_groupRows[line - 1].root;
  } else {
    return;
  }
  if (filter == m_rows->filter()) return;
  m_viewFromTop = true;
  m_followId.reset();
  m_rows->setFilter(std::move(filter));
}

void Controller::chooseRootsFile(RootsFile which, const fs::path& file) {
  if (!m_document) return error(std::string(texts::kNoLibrary.text()));
  if (!guarded([&] { m_document->setSetting(settingOf(which), files::utf8OfPath(file)); })) return;
  considerGroups(true);  // the same rows, cut with other words
}

// Negative words ------------------------------------------------------------

void Controller::showNegativeWords() {
  m_negativeWords.clear();
  if (m_document) guarded([this] { m_negativeWords = m_document->negativeWords(); });
  m_view.showNegativeWords(m_negativeWords);
}

void Controller::afterNegativeWordsChanged() {
  showNegativeWords();
  // The rows they hide leave the table (or come back) with the next result,
  // and the groups follow the rows.
  if (m_rows) m_rows->refresh();
}

void Controller::addNegativeWords(const std::vector<std::string>& words) {
  if (!m_document) return error(std::string(texts::kNoLibrary.text()));
  std::vector<std::string> refused;
  bool added = false;
  for (const std::string& word : words) {
    bool fresh = false;
    if (!guarded([&] { fresh = m_document->addNegativeWord(word); })) break;
    if (fresh) {
      added = true;
    } else {
      refused.push_back(word);
    }
  }
  if (!refused.empty()) m_view.showNote(negativeWordsNotAdded(refused));
  if (added) afterNegativeWordsChanged();
}

void Controller::addSelectedAsNegative() { addNegativeWords(selectedKeywords()); }

bool Controller::addTypedNegativeWords(std::string_view text) {
  const std::vector<std::string> words = seedLines(text);
  if (words.empty() || !m_document) return false;
  const std::size_t before = m_negativeWords.size();
  addNegativeWords(words);
  return m_negativeWords.size() == before + words.size();
}

void Controller::removeNegativeWords(const std::vector<std::size_t>& places) {
  if (!m_document) return;
  std::vector<std::string> words;
  for (const std::size_t place : places) {
    if (place < m_negativeWords.size()) words.push_back(m_negativeWords[place]);
  }
  if (words.empty()) return;
  guarded([&] {
    for (const std::string& word : words) m_document->removeNegativeWord(word);
  });
  afterNegativeWordsChanged();
}

void Controller::importNegativeWords(const fs::path& file) {
  if (!m_document) return error(std::string(texts::kNoLibrary.text()));
  LibraryDocument::ImportResult result;
  if (!guarded([&] { result = m_document->importNegativeWords(file); })) return;
  if (!result.error.empty()) return error(result.error);
  m_view.showNote(negativeWordsImported(result.added));
  afterNegativeWordsChanged();
}

// Mining ------------------------------------------------------------------

void Controller::startMining() {
  if (!m_document) return error(std::string(texts::kNoLibrary.text()));
  if (m_mining) return;
  const MiningForm form = m_view.miningForm();
  MiningSettings settings;
  settings.seeds = seedLines(form.seeds);
  if (settings.seeds.empty()) return error(std::string(texts::kNoSeeds.text()));
  settings.depth = numberIn(form.depth, kDepthRange);
  settings.volumes = form.volumes;
  settings.pauseMs = numberIn(form.pauseMs, kPauseRange);
  settings.jobs = numberIn(form.jobs, kJobsRange);
  settings.host = m_serviceHost;
  m_view.showMiningSettings(settings.depth, settings.pauseMs, settings.jobs);
  m_view.showMining(MiningShown{progressLine({}), 0});
  m_stopping = false;
  m_lastRun.reset();
  m_mining = std::make_unique<MiningJob>(m_document->file(), std::move(settings), poster(Event::Mining));
  m_view.setTimer(Timer::Refresh, kMiningRefresh);
  showCommands();
}

void Controller::mineFromSelection() {
  if (m_mining) return;
  const std::vector<std::string> seeds = selectedKeywords();
  if (seeds.empty()) return;
  m_view.showSeeds(seeds);
  startMining();
}

void Controller::stopMining() {
  if (!m_mining || m_stopping) return;
  m_mining->stop();
  m_stopping = true;
  showCommands();
}

void Controller::takeMining() {
  if (!m_mining) return;
  const MiningProgress progress = m_mining->progress();
  m_view.showMining(MiningShown{progressLine(progress), miningPermille(progress)});
  if (!progress.finished) return;
  m_mining.reset();
  m_lastRun = progress;
  m_stopping = false;
  m_view.stopTimer(Timer::Refresh);
  showCommands();
  // The last keywords filed, and the groups with them.
  if (m_rows) m_rows->refresh();
  considerGroups(true);
  m_view.showNote(miningEnded(progress));
  if (!progress.message.empty()) error(progress.message);
}

void Controller::seedsFromFile(const fs::path& file) {
  const files::SeedsReading reading = files::readSeedsFile(files::utf8OfPath(file));
  if (!reading.error.empty()) return error(files::utf8OfPath(file) + ": " + reading.error);
  m_view.showSeeds(reading.seeds);
}

// Export, import, report ----------------------------------------------------

void Controller::importKeywords(const fs::path& list) {
  if (!fileJobAllowed()) return;
  startJob(JobKind::Import, library_window::startImport(m_document->file(), list, poster(Event::Job)), list);
}

void Controller::exportRows(const fs::path& target, ExportFormat format) {
  if (!fileJobAllowed() || !m_rows) return;
  startJob(JobKind::Export,
           library_window::startExport(m_document->file(), m_rows->shownIds(), target, format, poster(Event::Job)),
           target);
}

void Controller::writeReport(const fs::path& target) {
  if (!fileJobAllowed()) return;
  startJob(JobKind::Report,
           library_window::startReport(m_document->file(), target, ReportLanguage::Chinese, poster(Event::Job)),
           target);
}

void Controller::startJob(JobKind kind, std::unique_ptr<Job> job, fs::path target) {
  m_job = std::move(job);
  m_jobKind = kind;
  m_jobTarget = std::move(target);
  m_jobCancelling = false;
  showCommands();
  takeJob();
}

void Controller::cancelJob() {
  if (!m_job || m_jobCancelling) return;
  m_job->cancel();
  m_jobCancelling = true;
  showCommands();
}

void Controller::takeJob() {
  if (!m_job) return;
  const JobState state = m_job->state();
  if (!state.finished) {
    const i18n::Message caption = m_jobKind == JobKind::Export   ? texts::kExport
                                  : m_jobKind == JobKind::Import ? texts::kImport
                                                                 : texts::kReport;
    JobShown shown{plainCaption(caption) + "  " + files::utf8OfPath(m_jobTarget.filename()), std::nullopt};
    if (state.total > 0) shown.permille = static_cast<int>(std::min(state.done, state.total) * 1000 / state.total);
    m_view.showJob(shown);
    return;
  }
  const JobKind kind = m_jobKind;
  const fs::path target = m_jobTarget;
  m_job.reset();
  m_jobCancelling = false;
  m_view.showJob(std::nullopt);
  showCommands();
  if (!state.error.empty()) return error(state.error);
  m_view.showNote(state.summary);
  if (state.cancelled) return;
  // What follows a job: imported keywords come into the table (and their
  // groups with them); a report opens where it can be read.
  if (kind == JobKind::Import && m_rows) m_rows->refresh();
  if (kind == JobKind::Report) m_view.openInBrowser(target);
}

}  // namespace quorvane::library_window
