#include "cli/shell_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvane::cli {
namespace {

// For cmd.exe the quoting has two readers: cmd (%, !, & | < > ( ) ^ and its
// own double quotes) and then the C runtime's argument rules (blanks, "..."
// groups, \" and backslashes before a quote). The Windows tests run these
// very arguments through cmd.exe into the program.
TEST(QuotedArgument, SurvivesTheShellOfEachSystem) {
  struct Row {
    const char* name;
    std::string_view argument;
    std::string_view posix;
    std::string_view cmd;
  };
  const Row rows[] = {
      {"plain", "out.csv", "out.csv", "out.csv"},
      {"Chinese", "手机壳", "'手机壳'", "手机壳"},
      {"empty", "", "''", "\"\""},
      {"a blank", "my file.csv", "'my file.csv'", "\"my file.csv\""},
      {"a Windows path keeps its backslashes", "C:\\data\\out.csv", "'C:\\data\\out.csv'", "C:\\data\\out.csv"},
      {"a trailing backslash inside quotes is doubled", "C:\\my dir\\", "'C:\\my dir\\'", "\"C:\\my dir\\\\\""},
      {"cmd operators go inside quotes", "a&b|c<d>(e)^f", "'a&b|c<d>(e)^f'", "\"a&b|c<d>(e)^f\""},
      {"a single quote", "it's", "'it'\\''s'", "it's"},
      {"a double quote: every cmd character gets a caret", "say \"hi\" & go", "'say \"hi\" & go'",
       "^\"say \\^\"hi\\^\" ^& go^\""},
      {"backslashes before a quote are doubled", "a\\\"b", "'a\\\"b'", "^\"a\\\\\\^\"b^\""},
      {"a percent sign", "50% off", "'50% off'", "^\"50^% off^\""},
      {"a variable's name cannot expand", "%PATH%", "%PATH%", "^%PATH^%"},
      {"an exclamation mark", "wow!", "'wow!'", "wow^!"},
      {"a tab", "a\tb", "'a\tb'", "\"a\tb\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quotedArgument(row.argument, Shell::Posix), row.posix);
    EXPECT_EQ(quotedArgument(row.argument, Shell::Cmd), row.cmd);
  }
}

}  // namespace
}  // namespace quorvane::cli
