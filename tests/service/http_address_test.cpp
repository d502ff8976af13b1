/*
 * Checks the address and header helpers the HTTP client uses, with no network involved.
 * parseHostAndPort accepts an authority, splitHttpAddress splits an http address into authority
 * and target, and redirectAddress resolves a Location against the current address.
 * contentLengthValue, headerValue and readChunkSize read header text. Each table pins the accepted
 * forms as well as the refusals.
 */
#include "service/http_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quorvane {
namespace {

TEST(ParseHostAndPort, TakesHostOrHostColonPortAndNothingElse) {
  struct Row {
    std::string_view authority;
    std::optional<std::string_view> host;  // nothing: refused
    std::optional<std::uint16_t> port;
  };
  // An IPv6 literal keeps its brackets in host. The port is optional, but when written it must be
  // 1 to 65535 with no leading zero, sign or second colon. A blank, control byte, scheme, path,
  // user part or non-ASCII byte refuses the whole authority.
  const Row rows[] = {
      {"127.0.0.1:8765", "127.0.0.1", 8765},
      {"localhost", "localhost", std::nullopt},
      {"keywords.example-service.cn:80", "keywords.example-service.cn", 80},
      {"[::1]:8765", "[::1]", 8765},
      {"[::1]", "[::1]", std::nullopt},
      {"host:1", "host", 1},
      {"host:65535", "host", 65535},
      // What a mistyped setting looks like.
      {"http://127.0.0.1:8765", std::nullopt, std::nullopt},
      {"127.0.0.1:8765 ", std::nullopt, std::nullopt},
      {" 127.0.0.1", std::nullopt, std::nullopt},
      {"127.0.0.1:8765/", std::nullopt, std::nullopt},
      {"127.0.0.1/path", std::nullopt, std::nullopt},
      {"user@127.0.0.1", std::nullopt, std::nullopt},
      {"host:", std::nullopt, std::nullopt},
      {"host:0", std::nullopt, std::nullopt},
      {"host:65536", std::nullopt, std::nullopt},
      {"host:008765", std::nullopt, std::nullopt},
      {"host:-1", std::nullopt, std::nullopt},
      {"host:80:81", std::nullopt, std::nullopt},
      {":8765", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"[::1", std::nullopt, std::nullopt},
      {"[]:80", std::nullopt, std::nullopt},
      {"[::1]x", std::nullopt, std::nullopt},
      {"ho\rst", std::nullopt, std::nullopt},
      {"\xD6\xD0\xCE\xC4.cn", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.authority);
    const auto parsed = parseHostAndPort(row.authority);
    // A refused row must give no value at all. The port is checked only for accepted rows, where
    // nullopt means no port was written.
    ASSERT_EQ(parsed.has_value(), row.host.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, *row.host);
    EXPECT_EQ(parsed->port, row.port);
  }
}

TEST(SplitHttpAddress, SeparatesAuthorityAndTargetOfPlainHttpOnly) {
  struct Row {
    std::string_view address;
    bool accepted;
    std::string_view authority;
    std::string_view target;
  };
  // The scheme matches in any case and a '#' fragment is dropped from the target. An address with
  // no '/' after the authority is refused. The authority must also pass the host and port rules,
  // so user parts, blanks and port 99999 fail.
  const Row rows[] = {
      {"http://127.0.0.1:8765/a?b=c", true, "127.0.0.1:8765", "/a?b=c"},
      {"HTTP://host/", true, "host", "/"},
      {"http://host/a#fragment", true, "host", "/a"},
      {"http://host/a/http://b/", true, "host", "/a/http://b/"},
      {"http://host", false, {}, {}},
      {"https://host/", false, {}, {}},
      {"ftp://host/", false, {}, {}},
      {"http:/host/", false, {}, {}},
      {"http:///x", false, {}, {}},
      {"http://user:pw@host/", false, {}, {}},
      {"http://host:99999/", false, {}, {}},
      {"http://ho st/", false, {}, {}},
      {"", false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    const auto split = splitHttpAddress(row.address);
    ASSERT_EQ(split.has_value(), row.accepted);
    if (!split) continue;
    EXPECT_EQ(split->authority, row.authority);
    EXPECT_EQ(split->target, row.target);
  }
}

TEST(RedirectAddress, ResolvesTheLocationAndStaysOnPlainHttp) {
  struct Row {
    std::string_view location;
    std::optional<std::string_view> expected;  // nothing: not followed
  };
  constexpr std::string_view kCurrent = "http://127.0.0.1:8765/dir/page.htm?word=a";
  // Relative locations resolve against kCurrent. '/final' replaces the path, 'other.htm' replaces
  // the segment after '/dir/', and '?word=b' keeps the path with a new query. Outer blanks are
  // trimmed, an authority without a path gains '/', and '//' takes the http scheme. Other schemes,
  // user parts, blanks and the empty location are not followed.
  const Row rows[] = {
      {"/final", "http://127.0.0.1:8765/final"},
      {"  /final?x=1 ", "http://127.0.0.1:8765/final?x=1"},
      {"other.htm", "http://127.0.0.1:8765/dir/other.htm"},
      {"?word=b", "http://127.0.0.1:8765/dir/page.htm?word=b"},
      {"http://example.cn:81/x", "http://example.cn:81/x"},
      {"HTTP://example.cn/x", "HTTP://example.cn/x"},
      {"http://example.cn", "http://example.cn/"},
      {"http://example.cn?q", "http://example.cn/?q"},
      {"//example.cn/x", "http://example.cn/x"},
      {"https://127.0.0.1:8765/final", std::nullopt},
      {"ftp://127.0.0.1/final", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"http://user@example.cn/x", std::nullopt},
      {"http://bad host/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.location);
    EXPECT_EQ(redirectAddress(kCurrent, row.location), row.expected);
  }
  // A current address that is not an http address gives no result even for a relative location.
  EXPECT_EQ(redirectAddress("not an address", "/x"), std::nullopt);
}

TEST(ContentLengthValue, TakesDecimalDigitsOnly) {
  struct Row {
    std::string_view value;
    std::optional<std::uint64_t> expected;
  };
  // Outer blanks are allowed but a sign is not. 19 nines fit in 64 bits, while 20 nines overflow
  // and are refused rather than wrapped.
  const Row rows[] = {
      {"3", 3},
      {" 200000 ", 200000},
      {"0", 0},
      {"9999999999999999999", 9999999999999999999ull},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(contentLengthValue(row.value), row.expected);
  }
}

TEST(HeaderValue, MatchesTheNameInAnyCaseAndTrimsTheValue) {
  // Blanks around the name and the colon are allowed, and the value loses its blanks, tab and CR
  // LF. A longer name that ends with the wanted one does not match.
  EXPECT_EQ(headerValue("Content-Length: 42\r\n", "Content-Length"), "42");
  EXPECT_EQ(headerValue("content-length:\t42 \r\n", "Content-Length"), "42");
  EXPECT_EQ(headerValue(" CONTENT-LENGTH : 42", "Content-Length"), "42");
  EXPECT_EQ(headerValue("Content-Length:\r\n", "Content-Length"), "");
  EXPECT_EQ(headerValue("Content-Type: text/plain", "Content-Length"), std::nullopt);
  EXPECT_EQ(headerValue("Content-Length 42", "Content-Length"), std::nullopt);
  EXPECT_EQ(headerValue("X-Content-Length: 42", "Content-Length"), std::nullopt);
}

TEST(ReadChunkSize, FollowsTheAnnouncedLength) {
  struct Row {
    const char* name;
    std::optional<std::string_view> value;
    std::size_t expected;
  };
  // The expected size is the announced length plus one, capped at 102400: '500' gives 501,
  // '102398' gives 102399, and '102399' or more gives 102400. A missing, empty, zero, negative or
  // non-numeric value gives 10240. Leading blanks, a plus sign and trailing junk are tolerated ('
  // +12' gives 13, '42abc' gives 43), but 32 characters give 10240.
  const Row rows[] = {
      {"header missing", std::nullopt, 10240},
      {"500", "500", 501},
      {"0", "0", 10240},
      {"negative", "-5", 10240},
      {"blanks and plus sign", "  +12", 13},
      {"not a number", "abc", 10240},
      {"digits then garbage", "42abc", 43},
      {"empty", "", 10240},
      {"31 characters", std::string_view("0000000000000000000000000000500"), 501},
      {"32 characters", std::string_view("00000000000000000000000000000500"), 10240},
      {"huge number within 31 characters", "9999999999999999999999999999999", 102400},
      {"200000", "200000", 102400},
      {"102400", "102400", 102400},
      {"102399", "102399", 102400},
      {"102398", "102398", 102399},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(readChunkSize(row.value), row.expected);
  }
}

}  // namespace
}  // namespace quorvane
