/*
 * Checks HttpSession, whose HttpResponse gives status, body, Retry-After and whether the
 * connection was cut. By default a session keeps one HTTP/1.1 connection and sends again on a new
 * one when the server has closed it. Connections::perRequest sends HTTP/1.0. retryAfterSeconds is
 * checked against a fixed clock.
 */
#include "service/http_session.h"

#include <gtest/gtest.h>

#include <string>

#include "service/http_get.h"
#include "tests/support/scripted_server.h"

namespace quorvane {
namespace {

using testing::ReceivedRequest;
using testing::Reply;
using testing::ScriptedServer;

TEST(HttpSession, KeepsItsConnectionAndSendsAgainOnANewOneWhenTheServerClosedIt) {
  ScriptedServer server;
  int served = 0;
  // served counts answers across both connections, so each body names its request in order. A lost
  // or repeated request would shift the numbers.
  server.setHandler([&served](const ReceivedRequest&) {
    ++served;
    // The third answer closes the connection without saying so.
    return Reply{.body = "{\"n\":" + std::to_string(served) + "}", .keepAlive = true, .closeAfterReply = served == 3};
  });
  HttpSession session;
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const HttpResponse response = session.get(server.url("/w?word=%E4%B8%AD"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"n\":" + std::to_string(i) + "}");
    EXPECT_FALSE(response.connectionCut);
  }
  EXPECT_EQ(server.requestCount(), 5u) << "no request lost or doubled";
  // Requests 1 to 3 share the first connection. The fourth finds it closed and shares a second one
  // with the fifth.
  EXPECT_EQ(server.connectionCount(), 2u);
  EXPECT_EQ(server.requests().at(0).requestLine, "GET /w?word=%E4%B8%AD HTTP/1.1");
}

TEST(HttpSession, TellsTheStatusRetryAfterAndACutConnection) {
  ScriptedServer server;
  HttpSession session(Connections::perRequest);
  server.replyAlways({.status = 429, .body = "<html></html>", .extraHeaders = {"Retry-After: 7"}});
  HttpResponse response = session.get(server.url("/x"));
  EXPECT_EQ(response.status, 429);
  EXPECT_EQ(response.retryAfter, std::chrono::seconds{7});
  EXPECT_EQ(response.body, "<html></html>");
  EXPECT_EQ(server.requests().at(0).requestLine, "GET /x HTTP/1.0");

  server.replyAlways({.body = "0123456789", .cutAfter = 0});
  response = session.get(server.url("/x"));
  // Cutting before any byte of the reply counts as a cut connection with status 0. A refused
  // connection, below, gives status 0 without the cut flag.
  EXPECT_TRUE(response.connectionCut);
  EXPECT_EQ(response.status, 0);

  const auto port = testing::refusedPort();
  response = session.get("http://127.0.0.1:" + std::to_string(port) + "/x");
  EXPECT_FALSE(response.connectionCut) << "no server is no refusal";
  EXPECT_EQ(response.status, 0);
}

TEST(RetryAfter, TakesSecondsOrAnHttpDate) {
  constexpr std::int64_t kNow = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  struct Row {
    const char* value;
    std::optional<std::chrono::seconds> seconds;
  };
  // With kNow fixed, 08:51:37 is 120 s later and the next day is 86400 s later. A date already
  // past gives 0, while a sign, a word or a zone other than GMT gives nothing.
  const Row rows[] = {
      {"120", std::chrono::seconds{120}},
      {" 0 ", std::chrono::seconds{0}},
      {"Sun, 06 Nov 1994 08:51:37 GMT", std::chrono::seconds{120}},
      {"Sun, 06 Nov 1994 08:40:00 GMT", std::chrono::seconds{0}},
      {"Mon, 07 Nov 1994 08:49:37 GMT", std::chrono::seconds{86'400}},
      {"-5", std::nullopt},
      {"soon", std::nullopt},
      {"", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(retryAfterSeconds(row.value, kNow), row.seconds);
  }
}

}  // namespace
}  // namespace quorvane
