// The library window's controller with no toolkit: a recording view stands
// where a shell would, over real library files. The window's rules that the
// two shells used to decide each for itself are checked here once: the sort's
// first direction, the selection that follows its keyword, the groups'
// schedule, one file job at a time and what follows each, the negative
// words, the mining settings' ranges, and the teardown.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "library_window/library_controller.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/library_window/window_support.h"
#include "tests/support/keyword_server.h"
#include "tests/support/temp_files.h"

namespace quorvane::library_window {
namespace {

using library::testing::LibraryBuilder;
using quorvane::testing::TempFolder;
using testing::waitUntil;

// Stands where a shell would: answers the controller's questions from its
// fields and keeps what it is shown. Events posted by the core's threads
// wait in a queue until the test hands them to the controller, as a shell's
// event loop would.
class RecordingView : public LibraryView {
 public:
  void post(Event event) override {
    const std::lock_guard lock(m_mutex);
    m_posted.push_back(event);
  }
  void setTimer(Timer timer, std::chrono::milliseconds interval) override { timers[timer] = interval; }
  void stopTimer(Timer timer) override { timers.erase(timer); }
  FilterForm filterForm() override { return filter; }
  MiningForm miningForm() override { return mining; }
  std::optional<std::uint64_t> currentRow() override { return current; }
  std::vector<std::uint64_t> selectedRows() override { return selected; }
  void setRows(KeywordRows* rows) override { log.push_back(rows != nullptr ? "rows" : "no rows"); }
  void rowsChanged(const RowsShown& shown) override {
    lastShown = shown;
    if (shown.select) current = shown.select;
  }
  void showOrder(const RowOrder& order) override { shownOrder = order; }
  void showTitle(const std::string& text) override { title = text; }
  void showStatus(const std::string& counts) override { status = counts; }
  void showNote(const std::string& note) override { notes.push_back(note); }
  void showError(const std::string& caption, const std::string& message) override {
    errorTitles.push_back(caption);
    errors.push_back(message);
  }
  void showHistory(const std::vector<HistoryLine>& days) override { history = days; }
  void showNegativeWords(const std::vector<std::string>& words) override { negativeWords = words; }
  void showGroups(const std::vector<GroupLine>& lines, std::size_t line) override {
    groups = lines;
    groupShown = line;
    ++groupCounts;
  }
  void showSeeds(const std::vector<std::string>& lines) override { seeds = lines; }
  void showMiningSettings(int depth, int pauseMs, int jobs) override { settings = {depth, pauseMs, jobs}; }
  void showMining(const MiningShown& shown) override { miningShown = shown; }
  void showJob(const std::optional<JobShown>& shown) override { job = shown; }
  void enable(const Commands& now) override { commands = now; }
  void openInBrowser(const std::filesystem::path& file) override { opened.push_back(file); }

  // Hands the posted events to `controller` until `done` holds.
  bool pump(Controller& controller, const std::function<bool()>& done,
            std::chrono::seconds longest = std::chrono::seconds{30}) {
    return waitUntil([&] {
      for (;;) {
        std::optional<Event> event;
        {
          const std::lock_guard lock(m_mutex);
          if (m_posted.empty()) break;
          event = m_posted.front();
          m_posted.pop_front();
        }
        controller.take(*event);
      }
      return done();
    }, longest);
  }

  FilterForm filter;
  MiningForm mining;
  std::optional<std::uint64_t> current;
  std::vector<std::uint64_t> selected;
  std::map<Timer, std::chrono::milliseconds> timers;
  std::vector<std::string> log;
  std::optional<RowsShown> lastShown;
  RowOrder shownOrder;
  std::string title;
  std::string status;
  std::vector<std::string> notes;
  std::vector<std::string> errors;
  std::vector<std::string> errorTitles;
  std::vector<HistoryLine> history;
  std::vector<std::string> negativeWords;
  std::vector<GroupLine> groups;
  std::size_t groupShown = 0;
  int groupCounts = 0;
  std::vector<std::string> seeds;
  std::array<int, 3> settings{};
  std::optional<MiningShown> miningShown;
  std::optional<JobShown> job;
  Commands commands;
  std::vector<std::filesystem::path> opened;

 private:
  std::mutex m_mutex;
  std::deque<Event> m_posted;
};

// Ids 1..5 in this order.
void buildLibrary(const std::filesystem::path& file) {
  LibraryBuilder builder(file);
  const auto caseShell = builder.keyword("手机壳", 1'765'500'100);  // 1
  const auto film = builder.keyword("手机膜", 1'765'500'200);       // 2
  const auto phone = builder.keyword("手机", 1'765'500'000);        // 3
  builder.keyword("苹果手机", 1'765'500'600);                       // 4
  builder.keyword("平板电脑", 1'765'500'300);                       // 5
  builder.volume(caseShell, "2026-01-01", 5, 90);
  builder.volume(caseShell, "2026-01-02", 7, 100);
  builder.volume(film, "2026-01-02", 40, 500);
  builder.volume(phone, "2026-01-03", 20, 300);
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildLibrary(library);
    ASSERT_TRUE(controller.open(library));
    ASSERT_TRUE(settled());
  }

  // Until the rows are read whole and the table has taken them.
  bool settled() {
    return view.pump(controller, [&] { return !controller.counts().loading && view.lastShown.has_value(); });
  }
  std::string keywordAt(std::uint64_t row) { return controller.rows()->row(row).keyword; }
  bool fireGroups() {
    if (!view.timers.contains(Timer::Groups)) return false;
    const int before = view.groupCounts;
    controller.timerFired(Timer::Groups);
    return view.pump(controller, [&] { return view.groupCounts > before; });
  }

  TempFolder folder;
  std::filesystem::path library = folder.path() / "kw.db";
  RecordingView view;
  Controller controller{view, folder.path() / "config"};
};

TEST_F(ControllerTest, SortsEachColumnFirstInItsOwnDirectionAndASecondTimeReverses) {
  const struct {
    Column column;
    bool descendingFirst;
  } rows[] = {{Column::Keyword, false}, {Column::Parent, false}, {Column::Today, true},
              {Column::Total, true},    {Column::Day, true},     {Column::FirstSeen, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.column));
    controller.sortBy(row.column);
    EXPECT_EQ(view.shownOrder, (RowOrder{row.column, row.descendingFirst}));
    controller.sortBy(row.column);
    EXPECT_EQ(view.shownOrder, (RowOrder{row.column, !row.descendingFirst}));
  }
}

TEST_F(ControllerTest, ASortKeepsTheCurrentKeywordSelectedAndTheHistoryFollowsIt) {
  view.current = 0;  // 手机壳, first in the order of entry
  controller.currentRowChanged();
  ASSERT_EQ(view.history.size(), 2u);
  EXPECT_EQ(view.history.front().day, "2026-01-02");  // the latest day first
  EXPECT_EQ(view.history.front().total, "100");

  view.lastShown.reset();
  controller.sortBy(Column::Total);  // largest first: 手机膜 500, 手机 300, 手机壳 100
  ASSERT_TRUE(view.pump(controller, [&] { return view.lastShown.has_value(); }));
  ASSERT_TRUE(view.lastShown->select.has_value());
  EXPECT_EQ(*view.lastShown->select, 2u);
  EXPECT_EQ(keywordAt(2), "手机壳");
  EXPECT_EQ(view.history.front().total, "100");

  // With nothing current, a sort shows the top.
  view.current.reset();
  view.lastShown.reset();
  controller.sortBy(Column::Keyword);
  ASSERT_TRUE(view.pump(controller, [&] { return view.lastShown.has_value(); }));
  EXPECT_TRUE(view.lastShown->fromTop);
  EXPECT_FALSE(view.lastShown->select.has_value());
}

TEST_F(ControllerTest, GroupsAreCountedWhenTheRowsSettleAndNotAgainForAnotherOrder) {
  ASSERT_EQ(view.timers.count(Timer::Groups), 1u);
  EXPECT_EQ(view.timers[Timer::Groups], kGroupsDelay);
  ASSERT_TRUE(fireGroups());
  EXPECT_FALSE(view.timers.contains(Timer::Groups));
  ASSERT_FALSE(view.groups.empty());
  EXPECT_EQ(view.groups.front().name, texts::kAllGroups.text());
  EXPECT_EQ(view.groups.front().keywords, "5");
  EXPECT_EQ(view.groupShown, 0u);

  // Another order is the same rows: no new count.
  controller.sortBy(Column::Total);
  view.lastShown.reset();
  ASSERT_TRUE(view.pump(controller, [&] { return view.lastShown.has_value(); }));
  EXPECT_FALSE(view.timers.contains(Timer::Groups));

  // A filter is other rows: counted again once the typing stops.
  view.filter.words = "手机";
  controller.filterChanged();
  view.lastShown.reset();
  ASSERT_TRUE(view.pump(controller, [&] { return view.lastShown.has_value(); }));
  EXPECT_TRUE(view.lastShown->fromTop);
  ASSERT_TRUE(fireGroups());
  EXPECT_EQ(view.groups.front().keywords, "4");

  // Choosing a group shows it alone; 全部 brings every row back.
  std::size_t line = 1;
  while (line < view.groups.size() && view.groups[line].name != "手机") ++line;
  ASSERT_LT(line, view.groups.size());
  controller.groupChosen(line);
  ASSERT_TRUE(view.pump(controller, [&] { return controller.counts().shown == 4; }));
  EXPECT_EQ(controller.rows()->filter().group, std::optional<std::string>("手机"));
  controller.groupChosen(0);
  ASSERT_TRUE(view.pump(controller, [&] { return !controller.rows()->filter().group; }));

  // A new filter has groups of its own: the group chosen goes, and the
  // groups are counted again.
  controller.groupChosen(line);
  ASSERT_TRUE(view.pump(controller, [&] { return controller.rows()->filter().group.has_value(); }));
  view.filter.words = "壳";
  controller.filterChanged();
  ASSERT_TRUE(view.pump(controller, [&] { return controller.counts().shown == 1; }));
  EXPECT_FALSE(controller.rows()->filter().group);
  ASSERT_TRUE(fireGroups());
  EXPECT_EQ(view.groups.front().keywords, "1");
  EXPECT_EQ(view.groupShown, 0u);
}

TEST_F(ControllerTest, NegativeWordsAreAddedOnceAndHideTheirRows) {
  EXPECT_TRUE(controller.addTypedNegativeWords("　壳\n\n膜 "));
  EXPECT_EQ(view.negativeWords, (std::vector<std::string>{"壳", "膜"}));
  ASSERT_TRUE(view.pump(controller, [&] { return controller.counts().hidden == 2; }));

  // Already there: not added, and a note names it; the box keeps it.
  EXPECT_FALSE(controller.addTypedNegativeWords("壳"));
  ASSERT_FALSE(view.notes.empty());
  EXPECT_NE(view.notes.back().find("壳"), std::string::npos);
  EXPECT_FALSE(controller.addTypedNegativeWords(" \u3000 "));

  controller.removeNegativeWords({0, 7});  // a place past the list is nothing
  EXPECT_EQ(view.negativeWords, (std::vector<std::string>{"膜"}));
  ASSERT_TRUE(view.pump(controller, [&] { return controller.counts().hidden == 1; }));

  view.selected = {0};
  controller.addSelectedAsNegative();  // 手机壳, in the order of entry
  EXPECT_EQ(view.negativeWords.back(), "手机壳");
}

TEST_F(ControllerTest, OneFileJobAtATimeAndWhatFollowsEach) {
  const std::filesystem::path list = folder.path() / "list.txt";
  quorvane::testing::writeFile(list, "新词一\n新词二\n");
  ASSERT_TRUE(controller.fileJobAllowed());
  controller.importKeywords(list);
  EXPECT_FALSE(view.commands.fileJobAllowed);
  // A second job waits for the first: this one is not started.
  controller.writeReport(folder.path() / "early.html");
  ASSERT_TRUE(view.pump(controller, [&] { return !controller.jobRunning(); }));
  EXPECT_TRUE(view.commands.fileJobAllowed);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "early.html"));
  EXPECT_FALSE(view.job.has_value());
  // The imported keywords come into the table.
  ASSERT_TRUE(view.pump(controller, [&] { return controller.counts().inLibrary == 7; }));

  const std::filesystem::path report = folder.path() / "report.html";
  controller.writeReport(report);
  ASSERT_TRUE(view.pump(controller, [&] { return !controller.jobRunning(); }));
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.opened, std::vector<std::filesystem::path>{report});

  const std::filesystem::path csv = folder.path() / "shown.csv";
  view.filter.words = "新词";
  controller.filterChanged();
  ASSERT_TRUE(view.pump(controller, [&] { return controller.counts().shown == 2; }));
  controller.exportRows(csv, ExportFormat::Csv);
  ASSERT_TRUE(view.pump(controller, [&] { return !controller.jobRunning(); }));
  EXPECT_NE(quorvane::testing::readFile(csv).find("新词二"), std::string::npos);
  EXPECT_EQ(quorvane::testing::readFile(csv).find("手机壳"), std::string::npos);
  EXPECT_EQ(view.opened.size(), 1u);  // only the report opens
}

TEST_F(ControllerTest, MiningTakesItsSettingsInTheirRangesAndSaysWhyItEnded) {
  view.mining = {.seeds = "", .depth = "2", .pauseMs = "0", .jobs = "1", .volumes = false};
  controller.startMining();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors.back(), texts::kNoSeeds.text());
  EXPECT_FALSE(controller.mining());

  // A service that recommends nothing: the run ends after its seed.
  quorvane::testing::KeywordServer service;
  service.setWords([](const std::string&) { return std::vector<std::string>{}; });
  controller.setServiceHost(service.server().hostAndPort());
  view.mining = {.seeds = "\u3000手机\u3000\n\n", .depth = "99999", .pauseMs = "", .jobs = "0", .volumes = false};
  controller.startMining();
  EXPECT_EQ(view.settings, (std::array<int, 3>{kDepthRange.most, kPauseRange.initial, kJobsRange.least}));
  EXPECT_TRUE(view.commands.mining);
  EXPECT_TRUE(view.timers.contains(Timer::Refresh));
  ASSERT_TRUE(view.pump(controller, [&] { return !controller.mining(); }));
  EXPECT_EQ(service.wordRequests(), std::vector<std::string>{"手机"});
  ASSERT_TRUE(controller.miningProgress().has_value());
  EXPECT_EQ(controller.miningProgress()->keywords, 1u);
  EXPECT_FALSE(view.commands.mining);
  EXPECT_FALSE(view.timers.contains(Timer::Refresh));
  ASSERT_FALSE(view.notes.empty());
  EXPECT_EQ(view.notes.back(), texts::kMiningDone.text());
  ASSERT_TRUE(view.miningShown.has_value());
  EXPECT_EQ(view.miningShown->permille, 1000);
  EXPECT_EQ(view.errors.size(), 1u);
  // The groups follow the run's end.
  EXPECT_TRUE(view.timers.contains(Timer::Groups));
}

TEST_F(ControllerTest, ABadFileLeavesTheOpenLibraryOpenAndCloseEndsEverythingBeforeTheRows) {
  const std::filesystem::path bad = folder.path() / "notes.db";
  quorvane::testing::writeFile(bad, "not a library");
  EXPECT_FALSE(controller.open(bad));
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_NE(view.errors.front().find("notes.db"), std::string::npos);
  EXPECT_EQ(view.errorTitles.front(), texts::kCannotOpen.text());
  EXPECT_EQ(quorvane::testing::readFile(bad), "not a library");
  EXPECT_TRUE(controller.hasLibrary());
  EXPECT_EQ(view.title, windowTitle("kw.db"));

  // A run with a request in flight, and an export: close ends both, and only
  // then lets the rows go.
  quorvane::testing::KeywordServer service;
  std::atomic<bool> asked{false};
  service.setWordsBody([&](const std::string& keyword, int) {
    asked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    return quorvane::testing::wordsAnswer({keyword + "甲"});
  });
  controller.setServiceHost(service.server().hostAndPort());
  view.mining = {.seeds = "手机", .depth = "3", .pauseMs = "0", .jobs = "1", .volumes = false};
  controller.startMining();
  ASSERT_TRUE(waitUntil([&] { return asked.load(); }));
  controller.exportRows(folder.path() / "all.xlsx", ExportFormat::Xlsx);
  view.log.clear();
  controller.close();
  EXPECT_EQ(view.log, std::vector<std::string>{"no rows"});
  EXPECT_FALSE(controller.mining());
  EXPECT_FALSE(controller.jobRunning());
  EXPECT_FALSE(controller.hasLibrary());
  EXPECT_TRUE(view.timers.empty());
  EXPECT_EQ(view.title, windowTitle(std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "all.xlsx.part"));

  // The library it had open is the one it opens at the next start.
  RecordingView nextView;
  Controller next(nextView, folder.path() / "config");
  next.openAtStart(std::nullopt);
  EXPECT_TRUE(next.hasLibrary());
  EXPECT_EQ(nextView.title, windowTitle("kw.db"));
}

}  // namespace
}  // namespace quorvane::library_window
