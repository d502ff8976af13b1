/*
 * Checks the batch command-line parser and the resume command built from the original arguments.
 * The first test shows that arguments beginning with a slash are taken as values or seeds, not as
 * options; the other two test the quoting of the resume line, row by row, for a POSIX shell and
 * for cmd.
 */
#include "batch/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::batch {
namespace {

// Builds an argc and argv pair as main would receive it; no terminating null entry is added,
// because the count is passed.
std::string resumeCommandOf(std::vector<std::string> arguments, Shell shell) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return resumeCommand(static_cast<int>(argv.size()), argv.data(), shell);
}

// On Windows the parser would take these for "/option" spellings.
TEST(BatchCommandLine, ArgumentsBeginningWithASlashArriveAsTheyAre) {
  // Option values and bare arguments are mixed; "/r/手机", "/h" and "/?" are not consumed by any
  // option, so they become seeds in their order.
  std::vector<std::string> arguments = {"quorvane-batch", "-d",       "0",         "/r/手机",    "--exclude", "/x",
                                        "--seeds",        "/s.txt",   "--library", "/data/kw.db", "-o",
                                        "/out.csv",       "--exclude-file", "/neg.txt", "/h", "/?"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
  ASSERT_TRUE(parsed.options);
  const BatchOptions& options = *parsed.options;
  EXPECT_EQ(options.seedArguments, (std::vector<std::string>{"/r/手机", "/h", "/?"}));
  EXPECT_EQ(options.excludeWords, std::vector<std::string>{"/x"});
  EXPECT_EQ(options.excludeFiles, std::vector<std::string>{"/neg.txt"});
  EXPECT_EQ(options.seedsFile, "/s.txt");
  EXPECT_EQ(options.library, "/data/kw.db");
  EXPECT_EQ(options.output, "/out.csv");
}

TEST(ResumeCommand, GivesALineAPosixShellRunsAsTheSameCommandWithResume) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // The rows cover single quoting of blanks and non-ASCII, a quote written as '\'', an empty seed
  // kept as '', --resume placed before -- and not added again when it is already present.
  const Row rows[] = {
      {"plain arguments", {"quorvane-batch", "-d", "2", "-o", "out.csv", "a"},
       "quorvane-batch -d 2 -o out.csv a --resume"},
      {"blanks, quotes and Chinese are quoted", {"bin/quorvane-batch", "-o", "my file.csv", "it's", "手机"},
       "bin/quorvane-batch -o 'my file.csv' 'it'\\''s' '手机' --resume"},
      {"--resume already there", {"quorvane-batch", "--resume", "-o", "o.csv", "a"},
       "quorvane-batch --resume -o o.csv a"},
      {"--resume goes before --", {"quorvane-batch", "-o", "o.csv", "--", "-a"},
       "quorvane-batch -o o.csv --resume -- -a"},
      {"a seed named --resume after -- is no option", {"quorvane-batch", "-o", "o.csv", "--", "--resume"},
       "quorvane-batch -o o.csv --resume -- --resume"},
      {"an empty seed stays an argument", {"quorvane-batch", "-o", "o.csv", ""},
       "quorvane-batch -o o.csv '' --resume"},
  };
  for (const Row& row : rows) {
    // Names the failing row in the test output.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resumeCommandOf(row.arguments, Shell::Posix), row.expected);
  }
}

TEST(ResumeCommand, GivesALineCmdRunsAsTheSameCommandWithResume) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // For cmd, blanks, parentheses and & need double quotes, % is escaped with ^, and Chinese stays
  // bare.
  const Row rows[] = {
      {"plain arguments and Chinese stay bare", {"quorvane-batch", "-d", "2", "-o", "out.csv", "手机"},
       "quorvane-batch -d 2 -o out.csv 手机 --resume"},
      {"a program folder with blanks and parentheses",
       {"C:\\Program Files (x86)\\Quorvane\\quorvane-batch.exe", "-o", "D:\\词库\\my file.csv", "a&b"},
       "\"C:\\Program Files (x86)\\Quorvane\\quorvane-batch.exe\" -o \"D:\\词库\\my file.csv\" \"a&b\" --resume"},
      {"--resume goes before --", {"quorvane-batch", "-o", "o.csv", "--", "-a"},
       "quorvane-batch -o o.csv --resume -- -a"},
      {"a percent sign cannot expand", {"quorvane-batch", "-o", "o.csv", "100%"},
       "quorvane-batch -o o.csv 100^% --resume"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resumeCommandOf(row.arguments, Shell::Cmd), row.expected);
  }
}

}  // namespace
}  // namespace quorvane::batch
