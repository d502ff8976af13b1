// The demo service's own HTTP server, in this process: the same on Linux and
// Windows, asked with the program's own httpGet.

#include "tools/demo-service/demo_server.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "service/http_get.h"

namespace quorvane::demo {
namespace {

TEST(QueryValue, DecodesTheNamedParameter) {
  struct Row {
    const char* name;
    std::string_view target;
    std::string expected;
  };
  const Row rows[] = {
      {"escaped UTF-8 (中文)", "/p?area_id=&word=%E4%B8%AD%E6%96%87", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"escaped plus and hash", "/p?word=c%2B%2B%23", "c++#"},
      {"plus as a blank", "/p?word=a+b", "a b"},
      {"lower-case hex", "/p?word=%e4%b8%ad", "\xE4\xB8\xAD"},
      {"lone percent stands for itself", "/p?word=100%", "100%"},
      {"percent without hex digits", "/p?word=%zz", "%zz"},
      {"missing parameter", "/p?area_id=1", ""},
      {"no query", "/p", ""},
      {"name only", "/p?word", ""},
      {"first of two", "/p?word=a&word=b", "a"},
      {"longer name is another parameter", "/p?words=a&word=b", "b"},
      {"fragment is not part of the query", "/p?word=a#b", "a"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(queryValue(row.target, "word"), row.expected);
  }
}

TEST(DemoServer, AnswersOnLoopbackRefusesASharedPortAndStops) {
  DemoServer server([](const DemoRequest& request) {
    if (request.path != "/echo") return DemoResponse{404, "text/plain", "not found\n"};
    // Built by appending: GCC 12 warns falsely about '"[" + std::string'.
    std::string body = "[";
    body += queryValue(request.target, "word");
    body += ']';
    return DemoResponse{200, "text/plain", body};
  });
  const auto port = server.bind(0);
  ASSERT_TRUE(port);
  std::thread serving([&] { EXPECT_TRUE(server.run()); });

  const std::string base = "http://127.0.0.1:" + std::to_string(*port);
  EXPECT_EQ(httpGet(base + "/echo?word=%E4%B8%AD"), "[\xE4\xB8\xAD]");
  EXPECT_EQ(httpGet(base + "/elsewhere"), "not found\n");

  // A second service on the same port must fail to start rather than take
  // over half of the requests (Winsock's address reuse would allow it).
  DemoServer second([](const DemoRequest&) { return DemoResponse{}; });
  EXPECT_FALSE(second.bind(*port));
  EXPECT_EQ(httpGet(base + "/echo?word=still"), "[still]");

  server.stop();
  serving.join();
}

}  // namespace
}  // namespace quorvane::demo
