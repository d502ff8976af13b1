#include "library/report/report_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorvane::library::appendJsonString;

// Starts from an empty string, so each expectation is the whole output, quotes included.
std::string json(std::string_view bytes) {
  std::string out;
  appendJsonString(out, bytes);
  return out;
}

TEST(AppendJsonString, EscapesWhatCouldEndTheScriptOrTheString) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"empty", "", R"("")"},
      {"plain ASCII", "shoe 15", R"("shoe 15")"},
      {"Chinese stays UTF-8", "\xE5\x8D\x8E\xE4\xB8\xBA", "\"\xE5\x8D\x8E\xE4\xB8\xBA\""},
      {"a script end tag", "</script><script>x()</script>",
       R"("\u003c/script\u003e\u003cscript\u003ex()\u003c/script\u003e")"},
      {"an HTML comment opener", "<!--", R"("\u003c!--")"},
      {"ampersand", "a&b", R"("a\u0026b")"},
      {"quote and backslash", "say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"line ends and tab", "a\r\nb\tc", R"("a\r\nb\tc")"},
      {"embedded NUL and other controls", std::string("a\0b\x01\x1F\x7F", 6), R"("a\u0000b\u0001\u001f\u007f")"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
      {"four-byte character", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& row : rows) {
    // Names the row in any failure, since all rows share one loop.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(json(row.in), row.out);
  }
}

TEST(AppendJsonString, InvalidUtf8BecomesReplacementCharacters) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  // A run of bytes that cannot start a valid sequence gives one replacement per byte. A sequence
  // that starts well but is cut short, by ASCII or by the end of the input, gives a single
  // replacement. Overlong forms, surrogates and code points above U+10FFFF are rejected byte by
  // byte, so the four bytes above the range give four.
  const Row rows[] = {
      {"a lone continuation byte", "a\x80z", R"("a\ufffdz")"},
      {"bytes that are never UTF-8", "\xFF\xFE", R"("\ufffd\ufffd")"},
      {"a GBK pair", "\xC4\xE3", R"("\ufffd\ufffd")"},
      {"a sequence cut by ASCII counts once", "\xE5\x8D<", R"("\ufffd\u003c")"},
      {"a sequence cut at the end", "ok\xE5\x8D", R"("ok\ufffd")"},
      {"overlong slash", "\xC0\xAF", R"("\ufffd\ufffd")"},
      {"overlong three-byte form", "\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},
      {"a surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(json(row.in), row.out);
  }
}

}  // namespace
