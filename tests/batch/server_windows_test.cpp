// quorvane-batch.exe mining into a library on a PostgreSQL server: the
// Windows program under Wine, loading its libpq.dll, against a server that
// the Linux side started on 127.0.0.1 and a scripted service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/postgres.h"
#include "tests/batch/windows_child.h"
#include "tests/support/postgres_server.h"
#include "tests/support/scripted_server.h"

namespace quorvane::batch {
namespace {

using namespace windows_test;
using ::quorvane::library::postgres::Connection;
using testing::ReceivedRequest;
using testing::Reply;
using testing::ScriptedServer;

// The role's password, which the refused run's output must never show.
constexpr const char* kPassword = "Windows-pw-8125";

TEST(MineIntoServerLibraryOnWindows, WritesTheCsvOfARunWithoutALibraryAndTheSameCommandAgainAsksNothing) {
  ::quorvane::testing::PostgresServer& server = ::quorvane::testing::sharedPostgresServer();
  // The role and the database are both named windows_miner, and the database belongs to that role.
  server.createRole("windows_miner", kPassword);
  server.createDatabase("windows_miner", "windows_miner");
  const std::string address = server.uri("windows_miner", kPassword, "windows_miner");

  TempFolder folder;
  ScriptedServer service;
  service.setHandler([](const ReceivedRequest& request) {
    const std::string keyword = request.queryValue("word");
    Reply reply;
    reply.body = "{\"data\":[";
    for (const char* suffix : {"甲", "乙"}) reply.body += "{\"word\":\"" + keyword + suffix + "\",\"total\":1},";
    reply.body += "]}";
    return reply;
  });
  // Each call adds its own options after the shared ones and puts the two keywords last. Each call
  // overwrites the same o and e files in the folder.
  const auto run = [&](const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--host", service.hostAndPort(), "--pause", "0", "-q", "-d", "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.insert(arguments.end(), {"手机", "ab"});
    return Child(batchCommandLine(arguments), folder / "o", folder / "e").wait();
  };

  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(run({"-o", utf8(reference)}).exitCode, 0u);
  service.clearRequests();
  const fs::path csv = folder / "server.csv";
  const Finished first = run({"--library", address, "-o", utf8(csv)});
  ASSERT_EQ(first.exitCode, 0u) << first.err;
  EXPECT_EQ(readFile(csv), readFile(reference));
  // With -d 2, the two keywords take 2 requests. Each gives two words, and those 4 words are asked
  // in turn: 2 + 4 requests in all.
  EXPECT_EQ(service.requestCount(), 2u + 4);

  service.clearRequests();
  const Finished again = run({"--library", address, "-o", utf8(csv)});
  EXPECT_EQ(again.exitCode, 0u) << again.err;
  // The library already holds every answer, so the repeat asks the service nothing and writes the
  // same CSV.
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(readFile(csv), readFile(reference));

  Connection connection(address, "read");
  // The library holds 2 keywords, the 4 words they gave, and the 8 words those gave, which were
  // not asked because of -d 2.
  EXPECT_EQ(connection.query("SELECT count(*) FROM quorvane.keyword").integer(0, 0), 2 + 4 + 8);

  // A wrong password is refused before any request, and never shown.
  service.clearRequests();
  // The address has the wrong password. No -o is given, because refusal must come before any
  // output.
  const Finished refused = run({"--library", server.uri("windows_miner", "wrong-secret", "windows_miner")});
  EXPECT_EQ(refused.exitCode, 1u);
  EXPECT_NE(refused.err.find("password authentication failed"), std::string::npos) << refused.err;
  // The wrong password, which is part of the address, must not appear in the error output.
  EXPECT_EQ(refused.err.find("wrong-secret"), std::string::npos) << refused.err;
  EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
}  // namespace quorvane::batch
