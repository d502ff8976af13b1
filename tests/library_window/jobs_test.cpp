// The window's long jobs against real files: an export of the shown rows in
// their order, a cancelled export that leaves no file, an import, the groups
// of quorvane-library, and mining against the scripted service, stopped or
// closed, keeping what it fetched (read back with the sqlite3 program).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/library_file.h"
#include "library_window/jobs.h"
#include "library_window/keyword_rows.h"
#include "library_window/mining_job.h"
#include "library_window/texts.h"
#include "tests/batch/miner_support.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/library_window/window_support.h"

namespace quorvane::library_window {
namespace {

namespace fs = std::filesystem;
using batch::testing::Child;
using batch::testing::ScriptedService;
using batch::testing::sqliteCli;
using library::testing::LibraryBuilder;
using quorvane::testing::readFile;
using quorvane::testing::TempFolder;
using quorvane::testing::writeFile;
using testing::waitUntil;

// Waits up to two minutes for the job to report finished, then returns its last state. If the wait
// runs out, the expectation fails but the state is still returned, so the later checks fail
// instead of the test hanging.
JobState finish(const Job& job) {
  EXPECT_TRUE(waitUntil([&] { return job.state().finished; }, std::chrono::seconds{120}));
  return job.state();
}

// The same wait for a mining job, with a one-minute limit, returning its progress.
MiningProgress finish(const MiningJob& job) {
  EXPECT_TRUE(waitUntil([&] { return job.progress().finished; }, std::chrono::seconds{60}));
  return job.progress();
}

// When sqliteCli gives no output, the placeholder text matches no expected result, so a missing
// sqlite3 program makes these checks fail instead of passing.
std::string sql(const fs::path& file, const std::string& query, const TempFolder& folder) {
  const auto out = sqliteCli(file, query, folder);
  return out ? *out : std::string("(no sqlite3 program)");
}

TEST(ExportJob, WritesTheGivenRowsInTheirOrderAndCancelLeavesNoFile) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  {
    LibraryBuilder builder(file);
    // This keyword starts with '='. The check below looks for it at the start of a CSV line
    // exactly as entered.
    const auto a = builder.keyword("=1+1");
    const auto b = builder.keyword("手机壳");
    // Filed but not among the requested ids, so the export must not contain it.
    builder.keyword("不导出");
    builder.volume(b, "2026-01-02", 7, 100);
    builder.answer(b, 0, a);
    // Fills the library with 50,000 more rows, so the id list built below names real keywords.
    for (int i = 0; i < 50'000; ++i) builder.keyword("词" + std::to_string(i));
  }
  const auto target = folder / "out.csv";
  // Ids 2 and 1 are given in that order, plus an id no keyword has. The file must list 手机壳 (id 2)
  // before =1+1 (id 1), and the unknown id adds no row and no error.
  const auto done = startExport(file, {2, 1, 999'999}, target, ExportFormat::Csv, nullptr);
  const JobState state = finish(*done);
  EXPECT_EQ(state.error, "");
  EXPECT_FALSE(state.cancelled);
  const std::string csv = readFile(target);
  const auto second = csv.find("手机壳");
  // The leading CRLF and the trailing comma pin the keyword to the start of its own line, as a
  // whole first field.
  const auto first = csv.find("\r\n=1+1,");
  ASSERT_NE(second, std::string::npos) << csv;
  ASSERT_NE(first, std::string::npos) << csv;
  // The file follows the given id order, not the order in which the rows were filed.
  EXPECT_LT(second, first);
  EXPECT_EQ(csv.find("不导出"), std::string::npos);

  // A workbook of many rows, cancelled at once: neither it nor its partial
  // file is left.
  std::vector<std::int64_t> many;
  // Twenty rounds of ids 1..50,000 give one million ids, repeats included, so the export cannot
  // finish before the cancel right after its start.
  for (int round = 0; round < 20; ++round) {
    for (std::int64_t id = 1; id <= 50'000; ++id) many.push_back(id);
  }
  // The third export aims at this existing file, and its cancel must leave the old contents in
  // place.
  writeFile(folder / "earlier.xlsx", "an earlier file");
  for (const auto& [name, format] : {std::pair{"big.xlsx", ExportFormat::Xlsx}, std::pair{"big.csv", ExportFormat::Csv},
                                     std::pair{"earlier.xlsx", ExportFormat::Xlsx}}) {
    const auto big = startExport(file, many, folder / name, format, nullptr);
    big->cancel();
    const JobState cancelled = finish(*big);
    EXPECT_TRUE(cancelled.cancelled) << name;
    // A cancel is not an error: the state has cancelled set and an empty error text.
    EXPECT_EQ(cancelled.error, "") << name;
  }
  EXPECT_FALSE(fs::exists(folder / "big.xlsx"));
  EXPECT_FALSE(fs::exists(folder / "big.csv"));
  EXPECT_EQ(readFile(folder / "earlier.xlsx"), "an earlier file");
  std::vector<std::string> left;
  // Lists what is left in the folder apart from names starting with kw.db. Any partial or
  // temporary export file would show up here beside the two expected files.
  for (const std::string& name : batch::testing::fileNames(folder.path())) {
    if (name.rfind("kw.db", 0) != 0) left.push_back(name);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"earlier.xlsx", "out.csv"}));

  // The library itself is never the target.
  const JobState refused = finish(*startExport(file, {1}, file, ExportFormat::Csv, nullptr));
  EXPECT_NE(refused.error, "");
  EXPECT_EQ(sql(file, "PRAGMA integrity_check;", folder), "ok\n");
}

TEST(ImportJob, AddsAListAsQuorvaneLibraryImportDoes) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  { LibraryBuilder builder(file); builder.keyword("已有"); }
  writeFile(folder / "a.txt", "\xd2\xd1\xd3\xd0\r\n\xca\xd6\xbb\xfa\r\n#hashtag\r\n\r\n");  // GBK: 已有 手机
  const JobState state = finish(*startImport(file, folder / "a.txt", nullptr));
  EXPECT_EQ(state.error, "");
  // One of the three non-blank lines is already in the library, so two count as new. The trailing
  // blank line counts as neither.
  EXPECT_EQ(state.summary, "Imported: 2 new keywords, 1 already there");
  // New keywords follow the existing one in id order, in the list's order and read back as UTF-8.
  // A line starting with '#' is kept as a keyword.
  EXPECT_EQ(sql(file, "SELECT shown FROM keyword ORDER BY id;", folder), "已有\n手机\n#hashtag\n");
  // A list file that does not exist ends the job with an error.
  const JobState bad = finish(*startImport(file, folder / "missing.txt", nullptr));
  EXPECT_NE(bad.error, "");
}

TEST(ReportJob, WritesThePageInEitherLanguageAndNeverOverTheLibrary) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  { LibraryBuilder builder(file); builder.volume(builder.keyword("手机壳"), "2026-01-02", 7, 100); }
  // Both languages write to the same path, so the second page replaces the first.
  for (const auto& [language, tag] : {std::pair{ReportLanguage::Chinese, "lang=\"zh-CN\""},
                                      std::pair{ReportLanguage::English, "lang=\"en\""}}) {
    const auto page = folder / "report.html";
    const JobState state = finish(*startReport(file, page, language, nullptr));
    ASSERT_EQ(state.error, "");
    const std::string html = readFile(page);
    // The page's lang attribute shows which language it was written in.
    EXPECT_NE(html.find(tag), std::string::npos);
    EXPECT_NE(html.find("手机壳"), std::string::npos);
  }
  // A report aimed at the library's path fails, and the count afterwards shows the library still
  // holds its one keyword.
  EXPECT_NE(finish(*startReport(file, file, ReportLanguage::Chinese, nullptr)).error, "");
  EXPECT_EQ(sql(file, "SELECT count(*) FROM keyword;", folder), "1\n");
}

TEST(GroupsJob, IsThePartitionOfQuorvaneLibraryGroups) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  std::vector<std::int64_t> ids;
  {
    LibraryBuilder builder(file);
    const char* keywords[] = {"苹果手机壳", "华为手机壳", "手机壳 透明", "苹果手机", "苹果电脑", "苹果耳机",
                              "华为手机",   "连衣裙 夏季", "连衣裙 长款", "夏季连衣裙", "蓝牙耳机", "无线耳机",
                              "耳机 降噪",  "独一无二"};
    // Totals start at 10 and grow by 7 per keyword, giving 17, 24, … up to 108 for the fourteenth.
    // No two keywords share a total.
    std::int64_t total = 10;
    for (const char* keyword : keywords) {
      const auto id = builder.keyword(keyword);
      builder.volume(id, "2026-01-02", 1, total += 7);
      ids.push_back(id);
    }
  }
  // The window's groups over every id, compared below with what the command-line program writes
  // for the same file.
  const auto job = startGroups(file, ids, nullptr);
  const JobState state = finish(*job);
  ASSERT_EQ(state.error, "");
  std::vector<std::pair<std::string, std::uint64_t>> window;
  for (const GroupRow& row : job->groups()) window.emplace_back(row.root, row.keywords);

  const auto out = folder / "groups.csv";
  // Runs the quorvane-library program's groups command on the same library, writing CSV to out.
  const auto run = Child(QUORVANE_LIBRARY_PATH, {"groups", file.string(), "-o", out.string()}, folder).wait();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // group,keyword,total,today,roots: one line per keyword, a group's lines together.
  std::vector<std::pair<std::string, std::uint64_t>> program;
  const std::string csv = readFile(out);
  // Skips the header line. Each later line starts with its group name, up to the first comma.
  std::size_t at = csv.find("\r\n") + 2;
  while (at < csv.size()) {
    const std::size_t end = csv.find("\r\n", at);
    const std::string group = csv.substr(at, csv.find(',', at) - at);
    // A group's lines are together, so a new name opens an entry and each line adds one to the
    // last entry.
    if (program.empty() || program.back().first != group) program.emplace_back(group, 0);
    ++program.back().second;
    at = end + 2;
  }
  // Names, counts and their order must all match the program's.
  EXPECT_EQ(window, program);
  // At least three groups, so the comparison covers more than a single group.
  EXPECT_GE(window.size(), 3u);

  // Clicking a group filters the table to the same keywords.
  KeywordRows rows(file, nullptr);
  ASSERT_TRUE(testing::settle(rows));
  for (const auto& [root, keywords] : window) {
    RowFilter filter;
    // Filters the table by the group's root. The shown count must equal that group's keyword
    // count.
    filter.group = root;
    rows.setFilter(filter);
    ASSERT_TRUE(testing::settle(rows)) << root;
    EXPECT_EQ(rows.counts().shown, keywords) << root;
    // Loads rows 0 to count-1 before row() reads them.
    rows.prepareRows(0, keywords - 1);
    // Each row of a named group contains its root. The "(ungrouped)" group has no root to look
    // for, so its rows are not checked.
    for (std::uint64_t i = 0; i < keywords && root != "(ungrouped)"; ++i) {
      EXPECT_NE(rows.row(i).keyword.find(root), std::string::npos) << root << " " << rows.row(i).keyword;
    }
  }
}

TEST(MiningJob, MinesIntoTheLibraryAndStopsKeepingWhatItFetched) {
  TempFolder folder;
  const auto file = folder / "kw.db";
  (void)library::openLibrary(file, library::OpenMode::CreateIfMissing, "write");
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});

  // A whole run: 鞋, its two words, their four.
  {
    // The blank second seed is dropped, leaving 鞋 as the only seed.
    MiningSettings settings{.seeds = {"鞋", "  "}, .depth = 2, .volumes = true, .pauseMs = 0, .host = service.host()};
    int notified = 0;
    MiningJob job(file, settings, [&] { ++notified; });
    const MiningProgress done = finish(job);
    EXPECT_EQ(done.message, "");
    EXPECT_FALSE(done.stopped);
    // With two suffixes, each answered keyword brings two new ones, so depth 2 from one seed gives
    // 1 + 2 + 4 = 7.
    EXPECT_EQ(done.keywords, 7u);
    EXPECT_EQ(done.failed, 0u);
    // Answers are fetched for the 3 keywords of depths 0 and 1 only, and volumes for all 7: 3 + 7
    // = 10 requests.
    EXPECT_EQ(done.requests, 3u + 7u);  // answers of depths 0 and 1, volumes of all
    EXPECT_GE(notified, 1);
  }
  // Seven keywords, three of them with fetched_at set (those whose answers were fetched), and
  // seven volume rows.
  EXPECT_EQ(sql(file, "SELECT count(*), count(fetched_at) FROM keyword; SELECT count(*) FROM volume;", folder),
            "7|3\n7\n");

  // Slow answers: stopped, and closed while running; every answer the
  // service gave is in the library.
  service.setDelay(std::chrono::milliseconds{150});
  // The first pass stops the job; the second destroys it while it runs. Each pass has its own
  // seed, so the counts below cover that pass only.
  for (const bool close : {false, true}) {
    service.clearRequests();
    const std::string seed = close ? "帽" : "袜";
    MiningSettings settings{.seeds = {seed}, .depth = 6, .pauseMs = 0, .host = service.host()};
    auto job = std::make_unique<MiningJob>(file, settings, nullptr);
    // Waits until at least three requests have been made, so the job is mid-run when it is stopped
    // or closed.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() >= 3; }));
    if (close) {
      // Destroying the job while it works is the close case, with no wait for it to finish.
      job.reset();
    } else {
      job->stop();
      const MiningProgress stopped = finish(*job);
      EXPECT_TRUE(stopped.stopped);
      EXPECT_EQ(stopped.message, "");
      job.reset();
    }
    // Counted after the job is gone. Each request must match one keyword under that seed with
    // fetched_at set, so no answer the service gave is lost.
    const std::size_t answered = service.requestCount();
    EXPECT_EQ(sql(file, "SELECT count(*) FROM keyword WHERE fetched_at IS NOT NULL AND key LIKE '" + seed + "%';",
                  folder),
              std::to_string(answered) + "\n")
        << (close ? "closed" : "stopped");
  }
  // Neither the stop nor the abrupt close may leave the file damaged.
  EXPECT_EQ(sql(file, "PRAGMA integrity_check;", folder), "ok\n");

  // A service that refuses one seed every time while it answers the other:
  // that seed fails, shown among the failed, and the other is mined.
  service.setDelay(std::chrono::milliseconds{0});
  // Any keyword starting with 拒 gets status 429 on every request.
  service.setReplyRule([](const std::string& keyword, std::size_t, quorvane::testing::Reply& reply) {
    if (keyword.starts_with("拒")) reply.status = 429;
  });
  {
    MiningSettings settings{
        .seeds = {"裤", "拒"}, .depth = 1, .pauseMs = 0, .host = service.host(), .giveUp = std::chrono::seconds{30}};
    MiningJob job(file, settings, nullptr);
    const MiningProgress refused = finish(job);
    EXPECT_FALSE(refused.gaveUp);
    EXPECT_FALSE(refused.stopped);
    EXPECT_EQ(refused.message, "");
    EXPECT_EQ(refused.failed, 1u);
    EXPECT_GE(refused.refusals, 3u);
  }
  // Depth 1 fetches answers only for the seed itself, so exactly one 裤 keyword is fetched and 拒
  // stays unfetched.
  EXPECT_EQ(sql(file, "SELECT count(*) FROM keyword WHERE key LIKE '裤%' AND fetched_at IS NOT NULL;", folder), "1\n");
  EXPECT_EQ(sql(file, "SELECT count(*) FROM keyword WHERE key = '拒' AND fetched_at IS NOT NULL;", folder), "0\n");

  // A service that refuses everything: the run gives up after the set time,
  // says so, counts the keyword it waited for as failed, and keeps what came
  // before.
  service.setReplyRule([](const std::string&, std::size_t, quorvane::testing::Reply& reply) { reply.status = 429; });
  {
    MiningSettings settings{
        .seeds = {"裙", "拒"}, .depth = 1, .pauseMs = 0, .host = service.host(), .giveUp = std::chrono::seconds{1}};
    MiningJob job(file, settings, nullptr);
    const MiningProgress refused = finish(job);
    EXPECT_TRUE(refused.gaveUp);
    EXPECT_FALSE(refused.stopped);
    EXPECT_EQ(refused.message, texts::kServiceKeptRefusing);
    EXPECT_EQ(refused.failed, 1u);
    EXPECT_GE(refused.refusals, 1u);
    ASSERT_TRUE(refused.slowedTo.has_value());
    EXPECT_GT(*refused.slowedTo, 0.0);
  }
  // The 裤 row fetched earlier is still there, so giving up keeps what was filed before.
  EXPECT_EQ(sql(file, "SELECT count(*) FROM keyword WHERE key LIKE '裤%' AND fetched_at IS NOT NULL;", folder), "1\n");
  // Clears the rule, so the service answers normally again.
  service.setReplyRule({});

  // A run that cannot start says why.
  MiningJob noSeeds(file, MiningSettings{.seeds = {" "}, .host = service.host()}, nullptr);
  EXPECT_NE(finish(noSeeds).message, "");
}

}  // namespace
}  // namespace quorvane::library_window
