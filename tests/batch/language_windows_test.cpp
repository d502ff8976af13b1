// The command-line programs speak the user's interface language on Windows.
// ctest runs this program twice under Wine: with LANG=zh_CN.UTF-8 (and the
// Chinese locale, generated into the build tree, on LOCPATH: Wine takes the
// user's language from the Unix locale only when that locale exists) and with
// LANG=en_US.UTF-8; QUORVANE_TEST_LANGUAGE says which. Both runs check the
// same exit codes, so that they are equal across languages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/batch/windows_child.h"

namespace quorvane::batch::windows_test {
namespace {

bool chineseExpected() {
  const char* language = std::getenv("QUORVANE_TEST_LANGUAGE");
  return language != nullptr && std::string_view(language) == "zh";
}

std::wstring commandLine(const fs::path& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::string& argument : arguments) line += L" \"" + wide(argument) + L"\"";
  return line;
}

TEST(LanguageOnWindows, TheUserInterfaceLanguageIsTheOneTheTestSetUp) {
  const bool chinese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE;
  EXPECT_EQ(chinese, chineseExpected()) << "user interface language " << std::hex << ::GetUserDefaultUILanguage();
}

TEST(LanguageOnWindows, EveryProgramSpeaksItWithTheSameExitCodes) {
  const fs::path folder = selfPath().parent_path();
  const fs::path library = folder / QUORVANE_LIBRARY_FROM_TEST;
  const fs::path demo = folder / QUORVANE_DEMO_SERVICE_FROM_TEST;
  TempFolder temp;
  const std::string missing = utf8(temp.path() / "缺失.db");
  const struct {
    const char* name;
    fs::path program;
    std::vector<std::string> arguments;
    DWORD exitCode;
    const char* chineseText;
    const char* englishText;
  } rows[] = {
      {"batch help", batchPath(), {"--help"}, 0, "用法: quorvane-batch [选项]", "Usage: quorvane-batch [OPTIONS]"},
      {"batch, no seeds", batchPath(), {}, 1, "没有种子词", "no seeds"},
      {"batch, a bad number", batchPath(), {"-d", "x", "a"}, 1, "x 不是整数", "x is not a whole number"},
      {"batch, --lang over the user's", batchPath(), {"--lang", chineseExpected() ? "en" : "zh"}, 1,
       "no seeds", "没有种子词"},
      {"library help", library, {"--help"}, 0, "命令:", "Subcommands:"},
      {"library, no such file", library, {"stats", missing}, 1, "无法读取 ", "cannot read "},
      {"demo service help", demo, {"--help"}, 0, "用法：quorvane-demo-service", "usage: quorvane-demo-service"},
      {"demo service, a bad number", demo, {"--port", "x"}, 2, "不接受 x", "not x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Child child(commandLine(row.program, row.arguments), temp.path() / "out", temp.path() / "err");
    const Finished run = child.wait();
    EXPECT_EQ(run.exitCode, row.exitCode);
    const std::string expected = chineseExpected() ? row.chineseText : row.englishText;
    // Redirected, the text is UTF-8 whatever the console's code page.
    EXPECT_NE((run.out + run.err).find(expected), std::string::npos) << run.out << run.err;
  }
  // A file name is shown byte for byte in either language.
  const Child child(commandLine(library, {"stats", missing}), temp.path() / "out", temp.path() / "err");
  EXPECT_NE(child.wait().err.find(missing), std::string::npos);
}

}  // namespace
}  // namespace quorvane::batch::windows_test
