// quorvane-batch against a service that pushes back or is slow, with several
// requests in flight: the real program as a child process against a scripted
// keyword service on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/batch/miner_support.h"

namespace quorvane::batch {
namespace {

using namespace testing;
using ::quorvane::testing::Reply;
using Clock = std::chrono::steady_clock;

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::size_t hashOf(const std::string& text) { return std::hash<std::string>{}(text); }

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

constexpr const char* kVerificationPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>安全验证</title></head>"
    "<body>请完成下方验证后继续操作</body></html>";

// The two ways services refuse that look most like answers.
void refuse(Reply& reply, std::size_t turn) {
  if (turn % 2 == 0) {
    reply.status = 429;
    reply.body = "<html><body>Too Many Requests</body></html>";
  } else {
    reply.body = kVerificationPage;
  }
}

TEST(BulkMining, RefusalsAreAskedAgainAndNeverTakenForAnswersWithoutWords) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲"});
  // 断 first: its cut is then on a new connection, never one kept alive,
  // which would be tried again at once without counting.
  const std::vector<std::string> seeds = {"断", "封", "验", "空"};
  const std::string expected =
      csvOf({"keyword,depth,parent", "断,0,", "封,0,", "验,0,", "空,0,", "断甲,1,断", "封甲,1,封", "验甲,1,验"});
  struct Mode {
    const char* name;
    std::vector<std::string> options;
  };
  const Mode modes[] = {{"a CSV", {}}, {"a library", {"--library", (folder / "kw.db").string()}}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    service.clearRequests();
    // Each mode meets the same refusals.
    service.setReplyRule([asked = std::map<std::string, std::size_t>{}](const std::string& keyword, std::size_t,
                                                                        Reply& reply) mutable {
      const std::size_t turn = asked[keyword]++;
      if (keyword == "封" && turn < 2) {
        reply.status = 503;
        reply.body = "<html><body><h1>503 Service Unavailable</h1></body></html>";
      } else if (keyword == "验" && turn < 2) {
        reply.body = kVerificationPage;
      } else if (keyword == "断" && turn < 1) {
        reply.cutAfter = 0;  // the connection closes without a byte of answer
      } else if (keyword == "空") {
        reply.body = "{\"status\":0,\"data\":[]}";  // the service's own empty list is an answer
      }
    });
    const fs::path csv = folder / (mode.options.empty() ? "plain.csv" : "mined.csv");
    const auto command = service.arguments(joined(joined(mode.options, {"-o", csv.string()}), seeds));
    const Finished run = runBatch(command, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(csv), expected);
    EXPECT_NE(run.err.find("the service refused 5 requests"), std::string::npos) << run.err;
    const auto asked = service.asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "words:断"), 2);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "words:封"), 3);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "words:验"), 3);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "words:空"), 1);
  }
  // Every seed's answer is in the library, the empty one too: nothing is asked again.
  service.clearRequests();
  const Finished again = runBatch(
      service.arguments(joined({"--library", (folder / "kw.db").string(), "-o", (folder / "again.csv").string()},
                               seeds)),
      folder);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(readFile(folder / "again.csv"), expected);
}

TEST(BulkMining, AServiceThatRefusesEverythingEndsTheRunWithItsCodeAndThePrintedCommandFinishesIt) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙"});
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments({"-d", "2", "-o", reference.string(), "a", "b"}), folder).exitCode, 0);

  auto refusing = std::make_shared<std::atomic<bool>>(false);
  auto retryAfterAsked = std::make_shared<std::vector<Clock::time_point>>();
  service.setReplyRule([refusing, retryAfterAsked](const std::string& keyword, std::size_t, Reply& reply) {
    if (*refusing && keyword == "a" && retryAfterAsked->size() < 2) {
      // Once, the service says when to come back.
      retryAfterAsked->push_back(Clock::now());
      if (retryAfterAsked->size() == 1) {
        reply.status = 429;
        reply.extraHeaders = {"Retry-After: 1"};
      }
    }
    if (*refusing && reply.extraHeaders.empty()) refuse(reply, keyword.size());
  });
  *refusing = true;
  const fs::path output = folder / "out.csv";
  const Finished refused = runBatch(
      service.arguments({"-d", "2", "--give-up", "3", "-j", "3", "-o", output.string(), "a", "b"}), folder);
  EXPECT_EQ(refused.exitCode, 3) << refused.err;
  EXPECT_NE(refused.err.find("refused every request for 3 seconds"), std::string::npos) << refused.err;
  // The keyword it waited for was refused, not mined: never "0 failed".
  EXPECT_EQ(refused.err.find(" 0 failed"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("1 keyword failed"), std::string::npos) << refused.err;
  ASSERT_EQ(retryAfterAsked->size(), 2u);
  EXPECT_GE((*retryAfterAsked)[1] - (*retryAfterAsked)[0], std::chrono::seconds{1}) << "Retry-After honoured";

  const std::string marker = "to go on later, run: ";
  const auto at = refused.err.find(marker);
  ASSERT_NE(at, std::string::npos) << refused.err;
  const std::string line = refused.err.substr(at + marker.size(), refused.err.find('\n', at) - at - marker.size());
  *refusing = false;
  service.clearRequests();
  const Finished resumed = Child("/bin/sh", {"-c", line}, folder).wait();
  EXPECT_EQ(resumed.exitCode, 0) << line << "\n" << resumed.err;
  EXPECT_EQ(readFile(output), readFile(reference));
}

// The service refuses two keywords every time, by turns with a 503 and with a
// verification page, and answers every other: those two fail, the rest of the
// walk is mined as if they had no answer, and the run neither stalls on them
// nor gives up. A later run asks them again.
TEST(BulkMining, AKeywordTheServiceAlwaysRefusesFailsWhileTheRestIsMined) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙", "丁", "戊"});
  const std::vector<std::string> plan = {"-d", "2", "--retries", "1", "--give-up", "30", "手机"};
  const auto refused = [](const std::string& keyword) { return keyword == "手机甲" || keyword == "手机乙"; };
  // What the run must write: the two keywords as if they had no answer.
  service.setReplyRule([&](const std::string& keyword, std::size_t, Reply& reply) {
    if (refused(keyword)) reply.body.clear();
  });
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, plan)), folder).exitCode, 2);

  const auto refusing = [&](const std::string& keyword, std::size_t askedBefore, Reply& reply) {
    if (!refused(keyword)) return;
    if (askedBefore % 2 == 0) {
      reply.status = 503;
      reply.body = "<html><body><h1>503 Service Unavailable</h1></body></html>";
    } else {
      reply.body = kVerificationPage;
    }
  };
  struct Form {
    const char* name;
    const char* jobs;
    bool library;
  };
  const Form forms[] = {
      {"one job into a CSV", "1", false},
      {"eight jobs into a CSV", "8", false},
      {"one job into a library", "1", true},
      {"eight jobs into a library", "8", true},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    service.setReplyRule(refusing);
    service.clearRequests();
    const std::string tag = std::string(form.library ? "library-" : "csv-") + form.jobs;
    const fs::path csv = folder / (tag + ".csv");
    const fs::path library = folder / (tag + ".db");
    std::vector<std::string> options = {"-j", form.jobs, "-o", csv.string()};
    if (form.library) options = joined(options, {"--library", library.string()});
    const Finished run = runBatch(service.arguments(joined(options, plan)), folder);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(readFile(csv), readFile(reference));
    EXPECT_NE(run.err.find("2 keywords failed, refused 3 times while the service answered others:\n"
                           "  手机甲\n  手机乙\n"),
              std::string::npos)
        << run.err;
    const auto asked = service.asked();
    for (const char* keyword : {"words:手机甲", "words:手机乙"}) {
      SCOPED_TRACE(keyword);
      // A refusal while another keyword was newly refused too tells nothing
      // against either: a try more than the three at most.
      const auto tries = std::count(asked.begin(), asked.end(), keyword);
      EXPECT_GE(tries, 3);
      EXPECT_LE(tries, 4);
    }
    for (const char* keyword : {"words:手机", "words:手机丙", "words:手机丁", "words:手机戊"}) {
      EXPECT_EQ(std::count(asked.begin(), asked.end(), keyword), 1) << keyword;
    }
    if (!form.library) continue;
    // Nothing of theirs was recorded: the next run asks the two again, and
    // nothing else.
    service.setReplyRule({});
    service.clearRequests();
    const fs::path again = folder / (tag + "-again.csv");
    const Finished next = runBatch(
        service.arguments(joined({"-j", form.jobs, "--library", library.string(), "-o", again.string()}, plan)),
        folder);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    auto askedAgain = service.asked();
    std::sort(askedAgain.begin(), askedAgain.end());
    EXPECT_EQ(askedAgain, (std::vector<std::string>{"words:手机乙", "words:手机甲"}));
  }
}

// Answers with varied delays, so that with several jobs they arrive out of
// the walk's order; one keyword never gets an answer, so the resume record
// stays to be compared. Answers are kept in the order they arrive: the
// records, and the ids of the library's keywords, hold the same answers in
// another order.
TEST(BulkMining, EightJobsWriteTheBytesOfOneJob) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙"});
  service.setReplyRule([](const std::string& keyword, std::size_t, Reply& reply) {
    reply.delay = std::chrono::milliseconds{static_cast<long>(hashOf(keyword) % 25)};
    if (keyword == "b乙") reply.body.clear();
  });
  const std::vector<std::string> plan = {"--volumes", "-d", "3", "--retries", "1", "a", "b"};
  std::map<int, std::string> csvs;
  std::map<int, std::vector<std::string>> records;
  std::map<int, std::string> libraries;
  for (const int jobs : {1, 8}) {
    SCOPED_TRACE(jobs);
    const std::string tag = std::to_string(jobs);
    const fs::path csv = folder / (tag + ".csv");
    const Finished toCsv = runBatch(service.arguments(joined({"-j", tag, "-o", csv.string()}, plan)), folder);
    EXPECT_EQ(toCsv.exitCode, 2) << toCsv.err;
    csvs[jobs] = readFile(csv);
    records[jobs] = sortedLines(readFile(folder / (tag + ".csv.resume")));

    const fs::path library = folder / (tag + ".db");
    const fs::path mined = folder / (tag + "-mined.csv");
    const Finished toLibrary = runBatch(
        service.arguments(joined({"-j", tag, "--library", library.string(), "-o", mined.string()}, plan)), folder);
    EXPECT_EQ(toLibrary.exitCode, 2) << toLibrary.err;
    EXPECT_EQ(readFile(mined), csvs[jobs]);
    const auto dump = sqliteCli(library,
                                "SELECT shown, fetched_at IS NOT NULL FROM keyword ORDER BY shown; "
                                "SELECT p.shown, position, c.shown FROM answer JOIN keyword AS p ON p.id = parent "
                                "JOIN keyword AS c ON c.id = child ORDER BY 1, 2; "
                                "SELECT shown, day, today, total FROM volume JOIN keyword ON id = keyword ORDER BY 1, 2;",
                                folder);
    libraries[jobs] = dump.value_or("");
  }
  EXPECT_EQ(std::count(csvs[1].begin(), csvs[1].end(), '\n'), 1 + 2 + 6 + 15 + 45);
  EXPECT_EQ(csvs[8], csvs[1]);
  EXPECT_EQ(records[8], records[1]);
  EXPECT_EQ(libraries[8], libraries[1]);
}

TEST(BulkMining, KeptAliveConnectionsTheServerClosesLoseNothingAndCostNoRetry) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙"});
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments({"-d", "3", "-o", reference.string(), "a"}), folder).exitCode, 0);
  const std::size_t requests = service.requestCount();
  // With one job every connection but the first is one kept alive.
  EXPECT_LT(service.connectionCount(), requests / 4);

  service.setReplyRule([](const std::string& keyword, std::size_t, Reply& reply) {
    reply.closeAfterReply = hashOf(keyword) % 3 == 0;
    reply.delay = std::chrono::milliseconds{static_cast<long>(hashOf(keyword) % 7)};
  });
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    service.clearRequests();
    const fs::path output = folder / (std::string(jobs) + ".csv");
    // No retry is left: a close counted as one would fail a keyword.
    const Finished run =
        runBatch(service.arguments({"-j", jobs, "--retries", "0", "-d", "3", "-o", output.string(), "a"}), folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(output), readFile(reference));
    auto asked = service.asked();
    EXPECT_EQ(asked.size(), requests) << "each keyword asked once";
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(run.err.find("refused"), std::string::npos) << run.err;
  }
}

TEST(BulkMining, AServiceThatLimitsTheRateGetsEveryKeywordAndNoRefusalIsRecorded) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙", "丁", "戊"});
  const std::vector<std::string> plan = {"--volumes", "-d", "2", "a", "b"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, plan)), folder).exitCode, 0);

  // More than 40 starts within a second are refused, half with 429, half
  // with a verification page.
  constexpr std::size_t kLimit = 40;
  auto starts = std::make_shared<std::deque<Clock::time_point>>();
  auto refusals = std::make_shared<std::size_t>(0);
  service.setReplyRule([starts, refusals](const std::string&, std::size_t, Reply& reply) {
    const auto now = Clock::now();
    while (!starts->empty() && now - starts->front() > std::chrono::seconds{1}) starts->pop_front();
    if (starts->size() >= kLimit) {
      refuse(reply, (*refusals)++);
      return;
    }
    starts->push_back(now);
  });
  const fs::path library = folder / "kw.db";
  const fs::path output = folder / "out.csv";
  const Finished run = runBatch(
      service.arguments(joined({"-j", "16", "--library", library.string(), "-o", output.string()}, plan)), folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(output), readFile(reference));
  EXPECT_GT(*refusals, 0u) << "the limit was reached";
  const auto recorded = sqliteCli(library, "SELECT count(*) FROM keyword WHERE fetched_at IS NOT NULL;", folder);
  if (recorded) {
    EXPECT_EQ(*recorded, "12\n");
  }
}

// The demo service as a child process on a free port, refusing the requests
// beyond `limit` in any second when given one.
class DemoService {
 public:
  DemoService(const TempFolder& folder, std::optional<int> limit) {
    std::vector<std::string> arguments = {"--port", "0"};
    if (limit) arguments = joined(arguments, {"--limit", std::to_string(*limit)});
    m_process.emplace(QUORVANE_DEMO_SERVICE_PATH, arguments, folder);
    const std::string prefix = "listening on ";
    for (int i = 0; i < 500 && m_host.empty() && !m_process->ended(); ++i) {
      const std::string out = m_process->outputSoFar();
      if (const auto end = out.find('\n'); out.starts_with(prefix) && end != std::string::npos) {
        m_host = out.substr(prefix.size(), end - prefix.size());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
  }
  [[nodiscard]] const std::string& host() const { return m_host; }

 private:
  std::optional<Child> m_process;
  std::string m_host;
};

// A service that limits the rate refuses whichever requests come too fast:
// no keyword of the walk fails for it, whatever it happened to refuse.
TEST(BulkMining, TheDemoServicesRateLimitFailsNoKeyword) {
  TempFolder folder;
  const DemoService free(folder, std::nullopt);
  const DemoService limited(folder, 20);
  ASSERT_FALSE(free.host().empty());
  ASSERT_FALSE(limited.host().empty());
  const std::vector<std::string> plan = {"--pause", "0", "--quiet", "-d", "2", "手机", "电脑", "seo", "耳机"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(joined({"--host", free.host(), "-o", reference.string()}, plan), folder).exitCode, 0);
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(jobs);
    const fs::path library = folder / (std::string(jobs) + ".db");
    const fs::path output = folder / (std::string(jobs) + ".csv");
    const Finished run = runBatch(
        joined({"--host", limited.host(), "-j", jobs, "--library", library.string(), "-o", output.string()}, plan),
        folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(output), readFile(reference));
    if (std::string(jobs) == "8") {
      EXPECT_NE(run.err.find("the service refused"), std::string::npos) << "the limit was reached\n" << run.err;
    }
  }
}

TEST(BulkMining, AKillWithEightJobsLosesNothingAndAsksAtMostEightAgain) {
  TempFolder folder;
  ScriptedService service;
  service.setMadeUpSuffixes({"甲", "乙", "丙"});
  const std::vector<std::string> plan = {"-d", "3", "a", "b"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, plan)), folder).exitCode, 0);
  const std::size_t all = service.requestCount();

  service.clearRequests();
  service.setDelay(std::chrono::milliseconds{20});
  const fs::path output = folder / "out.csv";
  const auto command = service.arguments(joined({"-j", "8", "-o", output.string()}, plan));
  {
    Child child(QUORVANE_BATCH_PATH, command, folder);
    while (service.requestCount() < all / 2 && !child.ended()) std::this_thread::sleep_for(std::chrono::milliseconds{1});
    child.kill();
    EXPECT_EQ(child.wait().exitCode, 128 + 9);
  }
  service.setDelay(std::chrono::milliseconds{0});
  const Finished resumed = runBatch(joined(command, {"--resume"}), folder);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(readFile(output), readFile(reference));
  auto asked = service.asked();
  EXPECT_LE(asked.size(), all + 8);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(static_cast<std::size_t>(std::unique(asked.begin(), asked.end()) - asked.begin()), all);
}

}  // namespace
}  // namespace quorvane::batch
