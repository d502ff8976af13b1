#include "files/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvane::files {
namespace {

TEST(CsvField, QuotesOnlyWhatAReaderWouldSplit) {
  struct Row {
    const char* name;
    std::string_view field;
    std::string_view expected;
  };
  const Row rows[] = {
      {"empty", "", ""},
      {"plain ASCII", "iphone 15", "iphone 15"},
      {"Chinese", "手机壳", "手机壳"},
      {"character outside GBK", "\xF0\xA0\x80\x80", "\xF0\xA0\x80\x80"},
      {"comma", "a,b", "\"a,b\""},
      {"quote is doubled", "5\" phone", "\"5\"\" phone\""},
      {"only a quote", "\"", "\"\"\"\""},
      {"raw CR", "a\rb", "\"a\rb\""},
      {"raw LF", "a\nb", "\"a\nb\""},
      {"CR LF", "a\r\nb", "\"a\r\nb\""},
      {"leading blank kept unquoted", " a", " a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    appendCsvField(out, row.field);
    EXPECT_EQ(out, row.expected);
  }
}

TEST(CsvRow, SeparatesWithCommasAndEndsWithCrLf) {
  std::string out;
  appendCsvRow(out, {"a,b", "1", ""});
  appendCsvRow(out, {"c"});
  EXPECT_EQ(out, "\"a,b\",1,\r\nc\r\n");
}

}  // namespace
}  // namespace quorvane::files
