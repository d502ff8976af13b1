// quorvane-batch.exe over WinHTTP against a service that is slow, closes its
// kept-alive connections and refuses: the same bytes for any number of jobs,
// refusals asked again, and a long refusal's own exit code.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/batch/windows_child.h"
#include "tests/support/scripted_server.h"

namespace quorvane::batch {
namespace {

using namespace windows_test;
using testing::ReceivedRequest;
using testing::Reply;
using testing::ScriptedServer;

// Copies `a` and appends `b` after it, so the per-run options come first and the shared options
// after them. For example, joined({"-o", "x.csv"}, options) gives "-o x.csv --host … /r/手机".
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One single-job run writes the reference CSV. Each row then runs again with several jobs under
// its own server rule, and its output must match the reference byte for byte. A final run meets
// only refusals.
TEST(BulkMiningOnWindows, JobsRefusalsAndClosedConnectionsLeaveTheOutputAsOneJobWritesIt) {
  TempFolder folder;
  ScriptedServer server;
  std::mutex mutex;
  // Counts how often each keyword has been asked. The handler and the test body both lock `mutex`
  // before they touch `asked` or `rule`.
  std::map<std::string, int> asked;
  std::function<void(const std::string&, int, Reply&)> rule;
  // K is recommended K甲 and K乙, on kept-alive connections; `rule` then has
  // its say.
  server.setHandler([&](const ReceivedRequest& request) {
    const std::string keyword = request.queryValue("word");
    const std::lock_guard lock(mutex);
    Reply reply;
    reply.keepAlive = true;
    reply.body = "{\"data\":[";
    for (const char* suffix : {"甲", "乙"}) reply.body += "{\"word\":\"" + keyword + suffix + "\",\"total\":1},";
    reply.body += "]}";
    // The post-increment hands the rule the count from before this request. A keyword's first ask
    // is turn 0, because operator[] inserts 0 for a new key, and a retry is turn 1.
    if (rule) rule(keyword, asked[keyword]++, reply);
    return reply;
  });
  // A seed beginning with '/' is a seed, not an option.
  const std::vector<std::string> options = {"--host", server.hostAndPort(), "--pause", "0", "-q", "--backoff-ms",
                                            "5",      "-d",                 "3",       "a",  "/r/手机"};
  const fs::path reference = folder / "reference.csv";
  const Finished first = Child(batchCommandLine(joined({"-o", utf8(reference)}, options)), folder / "o", folder / "e")
                             .wait();
  ASSERT_EQ(first.exitCode, 0u) << first.err;
  // A depth-2 row with its parent proves the seed starting with '/' was mined as a keyword through
  // both levels.
  EXPECT_NE(readFile(reference).find("/r/手机甲乙,2,/r/手机甲"), std::string::npos);

  struct Row {
    const char* name;
    const char* jobs;
    std::function<void(const std::string&, int, Reply&)> rule;
    bool refusals;
  };
  // `refusals` says whether the run's error output must mention "refused". The delay row expects
  // no such mention, and the row of spoiled answers expects one.
  const Row rows[] = {
      {"eight jobs, answers at varied speeds, connections closed at random", "8",
       [](const std::string& keyword, int, Reply& reply) {
         const auto hash = std::hash<std::string>{}(keyword);
         // The delay comes from the keyword's hash, so it repeats for the same keyword: hash % 20
         // gives 0 to 19 ms. Roughly one keyword in three also has its connection closed after the
         // reply.
         reply.delay = std::chrono::milliseconds{static_cast<long>(hash % 20)};
         reply.closeAfterReply = hash % 3 == 0;
       },
       false},
      {"four jobs, a 503 page, a verification page and a cut connection, each once", "4",
       [](const std::string& keyword, int turn, Reply& reply) {
         // Only the first ask of a keyword is spoiled. The program's retry gets the normal answer,
         // which is why the output can still equal the reference.
         if (turn > 0) return;
         if (keyword == "a甲") {
           reply.status = 503;
           reply.body = "<html><body>503</body></html>";
         } else if (keyword == "a乙") {
           reply.body = "<!DOCTYPE html><html><head><title>安全验证</title></head><body></body></html>";
         } else if (keyword == "a甲甲") {
           reply.cutAfter = 0;
           reply.keepAlive = false;
         }
       },
       true},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      const std::lock_guard lock(mutex);
      rule = row.rule;
      asked.clear();
    }
    const std::string tag = std::to_string(++run);
    const fs::path output = folder / (tag + ".csv");
    const Finished finished = Child(batchCommandLine(joined({"-j", row.jobs, "-o", utf8(output)}, options)),
                                    folder / ("o" + tag), folder / ("e" + tag))
                                  .wait();
    EXPECT_EQ(finished.exitCode, 0u) << finished.err;
    // The core claim: more jobs, slow answers and retries leave the CSV with the same bytes as the
    // single-job run.
    EXPECT_EQ(readFile(output), readFile(reference));
    EXPECT_EQ(finished.err.find("refused") != std::string::npos, row.refusals) << finished.err;
  }

  // Nothing but refusals: the run gives up with its own code and says how to
  // go on.
  {
    const std::lock_guard lock(mutex);
    // Every request is answered 429, so no keyword ever gets an answer.
    rule = [](const std::string&, int, Reply& reply) { reply.status = 429; };
  }
  const fs::path output = folder / "refused.csv";
  const Finished refused =
      Child(batchCommandLine(joined({"-j", "2", "--give-up", "1", "-o", utf8(output)}, options)), folder / "or",
            folder / "er")
          .wait();
  // Exit code 3 sets this run apart from success (0) and from a usage or file error (1).
  EXPECT_EQ(refused.exitCode, 3u) << refused.err;
  EXPECT_NE(refused.err.find("to go on later, run: "), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace quorvane::batch
