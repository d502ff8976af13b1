// Closing the window while a command waits: the command returns at once,
// touches no control again, and the program exits with code 0. Each case runs
// in a child process, because the close ends the program's loop.

#include <gtest/gtest.h>

#include "tests/win32/win32_support.h"

namespace quorvane::testing {
namespace {

// A Wine child starts in a second or so; one that hangs fails.
constexpr int kChildTimeoutMs = 60'000;

TEST(Closing, DuringTheQueryWaitEndsTheQueryAndExitsCleanly) {
  const ChildRun result = runChildProgram("query-wait", kChildTimeoutMs);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.facts.count("requests"), 1u);
  EXPECT_EQ(result.facts.at("closed"), 1);
  EXPECT_EQ(result.facts.at("requests"), 1);
  EXPECT_EQ(result.facts.at("touchedAfterClose"), 0);
}

TEST(Closing, DuringTheReloadStopsReadingAndExitsCleanly) {
  const ChildRun result = runChildProgram("reload", kChildTimeoutMs);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.facts.count("table"), 1u);
  EXPECT_GE(result.facts.at("table"), 10);
  EXPECT_LT(result.facts.at("table"), 20000);
  EXPECT_EQ(result.facts.at("touchedAfterClose"), 0);
}

TEST(Closing, DuringTheRunsPauseEndsTheRunWithoutAMessage) {
  const ChildRun result = runChildProgram("run-pause", kChildTimeoutMs);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.facts.count("requests"), 1u);
  EXPECT_EQ(result.facts.at("requests"), 1);
  EXPECT_EQ(result.facts.at("messages"), 0);
  EXPECT_EQ(result.facts.at("touchedAfterClose"), 0);
}

TEST(OutOfMemory, InACommandShowsTheBoxAndExitsWithOne) {
  const ChildRun result = runChildProgram("out-of-memory", kChildTimeoutMs);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.facts.count("outOfMemoryBox") ? result.facts.at("outOfMemoryBox") : 0, 1);
}

}  // namespace
}  // namespace quorvane::testing
