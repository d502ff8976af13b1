/*
 * Drives httpGet against a local scripted server to pin both the wire and the result. Each request
 * is one HTTP/1.0 GET on its own connection with fixed headers. The answer is the body as
 * received, even when cut short; redirects are followed; anything refused before a body gives
 * empty text. Requests stop at the idle, total and size limits. Limits and the client are
 * program-wide, so the fixture resets the limits and some tests release the client before
 * counting.
 */
#include "service/http_get.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <string>

#include "tests/support/scripted_server.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::Reply;
using testing::ScriptedServer;

// Cycles through 'a' to 'z', so a cut or shifted body shows in a comparison. bodyOf(7000) is
// exactly the first 7000 bytes of bodyOf(20000).
std::string bodyOf(std::size_t size) {
  std::string body;
  body.reserve(size);
  for (std::size_t i = 0; i < size; ++i) body += static_cast<char>('a' + i % 26);
  return body;
}

class HttpGetTest : public ::testing::Test {
 protected:
  // Limits set with setHttpLimits outlive the test, so both ends restore the defaults. Otherwise a
  // shortened timeout or cap would leak into the next test.
  void SetUp() override { setHttpLimits(HttpLimits{}); }
  void TearDown() override { setHttpLimits(HttpLimits{}); }

  // Short limits for the cases that wait on a silent or trickling service.
  static void shortenTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total) {
    HttpLimits limits;
    limits.idleTimeout = idle;
    limits.totalTimeout = total;
    setHttpLimits(limits);
  }

  ScriptedServer server;
};

TEST_F(HttpGetTest, SendsOnePlainHttp10GetWithOurHeaders) {
  server.replyAlways({.body = "ok"});
  // An empty query value such as 'area_id=' must reach the server as written.
  EXPECT_EQ(httpGet(server.url("/a/b?area_id=&word=x")), "ok");

  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests().front();
  EXPECT_EQ(request.requestLine, "GET /a/b?area_id=&word=x HTTP/1.0");
  EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(request.headerCount("Accept"), 1u);
  EXPECT_EQ(request.header("Accept"), "*/*");
  EXPECT_EQ(request.header("Host"), server.hostAndPort());
  EXPECT_EQ(request.headerCount("Cookie"), 0u);
  EXPECT_EQ(request.headerCount("Content-Length"), 0u);
  EXPECT_EQ(request.headerCount("Referer"), 0u);
  // No keep-alive: every request has a connection of its own.
  EXPECT_EQ(request.headerCount("Connection"), 0u);
}

TEST_F(HttpGetTest, EveryRequestHasItsOwnConnectionAndAllShareOneClient) {
  server.replyAlways({.body = "ok", .extraHeaders = {"Connection: keep-alive"}});
  // Releasing first makes the count start with no client. The two gets below must then create
  // exactly one client and reuse it, even though the server offers keep-alive.
  releaseHttpClient();
  const auto createdBefore = httpClientsCreated();

  EXPECT_EQ(httpGet(server.url("/first")), "ok");
  EXPECT_EQ(httpGet(server.url("/second")), "ok");
  EXPECT_EQ(server.connectionCount(), 2u);
  EXPECT_EQ(httpClientsCreated(), createdBefore + 1);

  // After a release the next get builds a new client.
  releaseHttpClient();
  EXPECT_EQ(httpGet(server.url("/third")), "ok");
  EXPECT_EQ(httpClientsCreated(), createdBefore + 2);
}

TEST_F(HttpGetTest, AnswerIsTheBodyAsItArrived) {
  const std::string big = bodyOf(200'000);
  // This is the head sent for a 20000-byte body, and its size locates the cut points. Cutting at
  // its size plus 7000 leaves exactly 7000 body bytes, and cutting at its size leaves none.
  const std::string head20000 = "HTTP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n";
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  struct Row {
    const char* name;
    Reply reply;
    std::string expected;
  };
  // Error statuses still return their page. A Content-Length of 3 trims 'abcdef' to 'abc', and a
  // length larger than what arrives gives whatever came before the close.
  const Row rows[] = {
      {"empty body", {}, ""},
      {"every byte value, NUL included", {.body = everyByte}, everyByte},
      {"404 with a page", {.status = 404, .body = "<html>not here</html>"}, "<html>not here</html>"},
      {"500 with a page", {.status = 500, .body = "oops"}, "oops"},
      {"30000 bytes, no Content-Length", {.body = bodyOf(30'000), .sendContentLength = false}, bodyOf(30'000)},
      {"200000 bytes with Content-Length", {.body = big}, big},
      {"Content-Length smaller than the body", {.body = "abcdef", .contentLengthOverride = "3"}, "abc"},
      {"cut short in the middle of the body",
       {.body = bodyOf(20'000), .cutAfter = static_cast<long long>(head20000.size() + 7'000)},
       bodyOf(7'000)},
      {"Content-Length larger than the body, then close",
       {.raw = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly forty bytes arrive before the close"},
       "only forty bytes arrive before the close"},
      {"cut right after the headers", {.body = bodyOf(20'000), .cutAfter = static_cast<long long>(head20000.size())}, ""},
      {"HTTP/1.1 chunked body is decoded",
       {.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"},
       "hello world"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.replyAlways(row.reply);
    EXPECT_EQ(httpGet(server.url("/x")), row.expected);
  }
}

TEST_F(HttpGetTest, RedirectsAreFollowedUpToTheLimit) {
  // Every path but /final and /moved redirects to /loop, which redirects to itself. The second get
  // therefore runs into the redirect limit.
  server.setHandler([](const testing::ReceivedRequest& request) {
    if (request.path == "/final") return Reply{.body = "arrived"};
    if (request.path == "/moved") return Reply{.status = 302, .body = "moved page", .extraHeaders = {"Location: /final"}};
    return Reply{.status = 302, .body = "loop page", .extraHeaders = {"Location: /loop"}};
  });
  EXPECT_EQ(httpGet(server.url("/moved")), "arrived");
  EXPECT_EQ(server.requestCount(), 2u);

  server.clearRequests();
  const std::string answer = httpGet(server.url("/loop"));
  EXPECT_EQ(server.requestCount(), 6u);  // the first request and five redirects
  // libcurl drops the body of a redirect it set out to follow, so a chain past
  // the limit gives no answer.
  EXPECT_EQ(answer, "");
}

// The service is plain http: a redirect elsewhere is not followed, and the
// request fails as one that got no answer.
TEST_F(HttpGetTest, RedirectsLeadOnlyToPlainHttp) {
  const std::string port = std::to_string(server.port());
  // The handler captures scheme by reference and is set again on each pass, so each request sees
  // the current scheme.
  for (const std::string scheme : {"https", "ftp", "file"}) {
    SCOPED_TRACE(scheme);
    server.clearRequests();
    server.setHandler([&](const testing::ReceivedRequest& request) {
      if (request.path == "/final") return Reply{.body = "arrived"};
      return Reply{.status = 302, .body = "moved page", .extraHeaders = {"Location: " + scheme + "://127.0.0.1:" + port + "/final"}};
    });
    EXPECT_EQ(httpGet(server.url("/moved")), "");
    // Each of these locations points back at this same server, so a count of one shows the
    // redirect was never followed.
    EXPECT_EQ(server.requestCount(), 1u);
  }
}

TEST_F(HttpGetTest, FailureBeforeAnyBodyGivesNothing) {
  const std::string port = std::to_string(server.port());
  struct Row {
    const char* name;
    std::string address;
  };
  const Row rows[] = {
      {"empty address", ""},
      {"no scheme", "127.0.0.1:" + port + "/x"},
      {"another scheme", "ftp://127.0.0.1:" + port + "/x"},
      {"no target", "http://127.0.0.1:" + port},
      {"no host", "http:///x"},
      {"empty port", "http://127.0.0.1:/x"},
      {"port out of range", "http://127.0.0.1:70000/x"},
      {"port not a number", "http://127.0.0.1:8o/x"},
      {"credentials", "http://user:pw@127.0.0.1:" + port + "/x"},
      {"blank in the target", "http://127.0.0.1:" + port + "/a b"},
      {"refused connection", "http://127.0.0.1:" + std::to_string(testing::refusedPort()) + "/x"},
  };
  // The server would answer every request, so the final count of zero shows that none of these
  // addresses produced one.
  server.replyAlways({.body = "should not be read"});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(httpGet(row.address), "");
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpGetTest, MalformedResponsesGiveWhatWasReadableAndNoMore) {
  struct Row {
    const char* name;
    std::string raw;
    std::string expected;
  };
  // A response that is not HTTP, ends inside the head, or has a 300000-byte header line gives
  // nothing. A chunked body keeps the good chunks before the first bad size.
  const Row rows[] = {
      {"garbage instead of HTTP", "this is not an HTTP response at all\r\n\r\nbody", ""},
      {"closed in the middle of the head", "HTTP/1.0 200 OK\r\nContent-Le", ""},
      {"header line without end", "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(300'000, 'p'), ""},
      {"broken chunk after a good one",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nrest\r\n", "hello"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.replyAlways({.raw = row.raw});
    EXPECT_EQ(httpGet(server.url("/x")), row.expected);
  }
}

TEST_F(HttpGetTest, TargetsLongerThanTheLimitAreNeverSent) {
  server.replyAlways({.body = "ok"});
  // This is one '/' plus kLongestRequestTarget - 1 letters, so its length equals the limit exactly
  // and one more letter goes over.
  const std::string longest = "/" + std::string(kLongestRequestTarget - 1, 'a');
  EXPECT_EQ(httpGet(server.url(longest)), "ok");
  EXPECT_EQ(httpGet(server.url(longest + "a")), "");
  // The fragment is not part of what is sent, so it does not count.
  EXPECT_EQ(httpGet(server.url(longest + "#fragment")), "ok");
  ASSERT_EQ(server.requestCount(), 2u);
  // Only the first and third gets were sent, and the third arrives without its fragment.
  EXPECT_EQ(server.requests()[1].target, longest);
}

TEST_F(HttpGetTest, SilentServiceEndsAtTheIdleTimeoutWithWhatArrived) {
  // With 300 ms idle against 20 s total, only the idle timeout can end these requests.
  shortenTimeouts(300ms, 20s);
  server.replyAlways({.neverAnswer = true});
  EXPECT_EQ(httpGet(server.url("/x")), "");

  // 1235 bytes of body at once, then one byte every 5 s: the request ends in
  // the first silence, long before the total time-out would add more bytes.
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n";
  server.replyAlways(
      {.body = bodyOf(20'000), .dripInterval = 5s, .dripAfter = static_cast<long long>(head.size() + 1'234)});
  EXPECT_EQ(httpGet(server.url("/x")), bodyOf(1'235));

  // The server still holds both connections; a later request is not held up.
  server.replyAlways({.body = "next"});
  EXPECT_EQ(httpGet(server.url("/x")), "next");
}

TEST_F(HttpGetTest, TrickleEndsAtTheTotalTimeoutWithWhatArrived) {
  // A byte every 100 ms never lets the idle time-out run out, even on a
  // loaded machine.
  shortenTimeouts(1'500ms, 2s);
  const std::string body = bodyOf(1'000);
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n";
  server.replyAlways({.body = body, .dripInterval = 100ms, .dripAfter = static_cast<long long>(head.size())});
  const std::string answer = httpGet(server.url("/x"));
  // At a byte every 100 ms, 1000 bytes would take about 100 s, so the 2 s total ends the request
  // partway. The exact count depends on timing, so only a non-empty proper prefix is checked.
  EXPECT_GT(answer.size(), 0u);
  EXPECT_LT(answer.size(), body.size());
  EXPECT_EQ(answer, body.substr(0, answer.size()));
}

// Returns the process's peak resident size in KiB. Windows reports the peak working set in bytes,
// and getrusage's ru_maxrss is taken as KiB, its unit on Linux.
long peakResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
#endif
}

TEST_F(HttpGetTest, EndlessAnswerStopsAtTheCapWithBoundedMemory) {
  // The 200 MiB offered is more than the default cap, so the cap and not the server ends the
  // answer.
  constexpr unsigned long long kEndless = 200ull * 1024 * 1024;
  server.replyAlways({.endlessBytes = kEndless});

  // The real cap, with the peak memory of the whole process as the witness.
  [[maybe_unused]] const long baselineKiB = peakResidentKiB();
  // The growth bound below is 3 * 64 * 1024 KiB, which is 192 MiB, under the 200 MiB the server
  // offers.
  const std::size_t size = httpGet(server.url("/x")).size();
  EXPECT_EQ(size, HttpLimits{}.maxAnswerBytes);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed blocks resident, so the bound holds only
  // without it.
  EXPECT_LT(peakResidentKiB() - baselineKiB, 3 * 64 * 1024) << "baseline " << baselineKiB << " KiB";
#endif

  HttpLimits limits;
  // 8 MiB is 8388608 bytes. The endless answer is all 'x', so the capped text must be exactly that
  // many 'x'.
  limits.maxAnswerBytes = 8u * 1024 * 1024;
  setHttpLimits(limits);
  const std::string capped = httpGet(server.url("/x"));
  EXPECT_EQ(capped.size(), limits.maxAnswerBytes);
  EXPECT_EQ(capped.find_first_not_of('x'), std::string::npos);

  // An answer of exactly the cap comes back whole, so reaching the cap is not an error.
  const std::string exactlyTheCap(limits.maxAnswerBytes, 'y');
  server.replyAlways({.body = exactlyTheCap});
  EXPECT_EQ(httpGet(server.url("/x")), exactlyTheCap);
}

}  // namespace
}  // namespace quorvane
