// Two runs of quorvane-batch.exe into one output: the second refuses while
// the first goes on, and a kill of the first lets the lock go.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/batch/windows_child.h"
#include "tests/support/scripted_server.h"

namespace quorvane::batch {
namespace {

using namespace windows_test;
using testing::ReceivedRequest;
using testing::Reply;
using testing::ScriptedServer;

// Takes the first list by value and appends the second to it, so a caller can put leading options
// such as {"-o", path} before the shared options and get a new vector while the shared list stays
// unchanged.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A reference run with no delay first writes the CSV that the resumed run must finally match. A
// slow first run then holds the output while two other runs try to write it.
TEST(RunLockOnWindows, ASecondRunRefusesWhileTheFirstRunsAndGoesOnOnceItIsKilled) {
  TempFolder folder;
  ScriptedServer server;
  std::atomic<bool> slow{false};
  std::atomic<bool> slowAsked{false};
  // a gives a1 and a2; a2's answer takes as long as the test lets it.
  server.setHandler([&](const ReceivedRequest& request) {
    const std::string keyword = request.queryValue("word");
    Reply reply;
    if (keyword == "a2") {
      // The flag is set on every a2 request, including the reference run's, which is why it is
      // cleared again before the first run starts.
      slowAsked = true;
      // While slow is set, the a2 answer is held for a minute, so the first run waits inside that
      // request until the test kills it.
      if (slow) reply.delay = std::chrono::seconds{60};
    }
    reply.body = "{\"data\":[";
    for (const char* suffix : {"1", "2"}) reply.body += "{\"word\":\"" + keyword + suffix + "\",\"total\":1},";
    reply.body += "]}";
    return reply;
  });
  const std::vector<std::string> options = {"--host", server.hostAndPort(), "--pause", "0", "-q", "-d", "2", "a"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(Child(batchCommandLine(joined({"-o", utf8(reference)}, options)), folder / "o0", folder / "e0")
                .wait()
                .exitCode,
            0u);

  slow = true;
  // Clearing the flag here means the wait loop below ends only when the first run itself reaches
  // a2, or when that run ends.
  slowAsked = false;
  const fs::path output = folder / "输出.csv";
  const Child first(batchCommandLine(joined({"-o", utf8(output)}, options)), folder / "o1", folder / "e1");
  ASSERT_TRUE(first.started());
  while (!slowAsked && !first.ended()) std::this_thread::sleep_for(std::chrono::milliseconds{5});
  // If the first run ended before it asked for a2, the loop stopped without any run holding the
  // output, and the run's error file shows why.
  ASSERT_FALSE(first.ended()) << readFile(folder / "e1");
  const std::string outputBefore = readFile(output);
  // The resume record beside the output must already exist, so the refused runs have a record they
  // are required to leave untouched.
  const std::string recordBefore = readFile(folder / "输出.csv.resume");
  ASSERT_FALSE(recordBefore.empty());

  // A fresh run and a --resume run must both be refused. Each pass writes to the same o2 and e2
  // files, which Child recreates with CREATE_ALWAYS.
  for (const bool resume : {false, true}) {
    SCOPED_TRACE(resume ? "with --resume" : "a fresh run");
    std::vector<std::string> arguments = joined({"-o", utf8(output)}, options);
    if (resume) arguments.push_back("--resume");
    const Finished second = Child(batchCommandLine(arguments), folder / "o2", folder / "e2").wait();
    EXPECT_EQ(second.exitCode, 1u);
    EXPECT_NE(second.err.find(utf8(output) + " is being written by another"), std::string::npos) << second.err;
    EXPECT_EQ(readFile(output), outputBefore);
    EXPECT_EQ(readFile(folder / "输出.csv.resume"), recordBefore);
  }

  // Killed, the first run holds nothing: the system let its lock go.
  first.kill();
  // From here the a2 answer comes back at once, so the resumed run can finish instead of waiting
  // out the delay.
  slow = false;
  const Finished resumed =
      Child(batchCommandLine(joined({"-o", utf8(output), "--resume"}, options)), folder / "o3", folder / "e3").wait();
  EXPECT_EQ(resumed.exitCode, 0u) << resumed.err;
  EXPECT_EQ(readFile(output), readFile(reference));
  // A run that finishes removes its resume record, so none is left beside the output.
  EXPECT_FALSE(fs::exists(folder / "输出.csv.resume"));
}

}  // namespace
}  // namespace quorvane::batch
