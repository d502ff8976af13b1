/*
 * Checks parseCommandLine on argument lists built the way a real argv is built. Each row's words
 * follow a program name and are handed over as mutable char pointers into strings that outlive the
 * call. The parsed options' library, keyword, lists, negative words and report language are then
 * compared with the row. One test holds paths and keywords that start with a slash to the fields
 * they belong in. The other moves --lang around the command and resets the process language to
 * English at the end, because parsing sets it.
 */
#include "library_tool/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/translate.h"

namespace quorvane::library {
namespace {

// On Windows the parser would take these for "/option" spellings.
TEST(LibraryCommandLine, ArgumentsBeginningWithASlashArriveAsTheyAre) {
  // One case: the words after the program name, and the library, keyword, lists and negative words
  // the parser must yield; an empty string or list expects the field empty.
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string library;
    std::string keyword;
    std::vector<std::string> lists;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {"stats of a file", {"stats", "/data/kw.db"}, "/data/kw.db", "", {}, {}},
      {"history of a keyword", {"history", "kw.db", "/r/手机"}, "kw.db", "/r/手机", {}, {}},
      {"import of lists", {"import", "/kw.db", "/a.txt", "/b"}, "/kw.db", "", {"/a.txt", "/b"}, {}},
      {"negative words", {"negative", "add", "/kw.db", "/r/二手", "/x"}, "/kw.db", "", {}, {"/r/二手", "/x"}},
      {"negative-word lists", {"negative", "import", "kw.db", "/n.txt"}, "kw.db", "", {"/n.txt"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // argv[0] is the program name, so the parser sees the row's words from argv[1] on, as in a
    // real call.
    std::vector<std::string> arguments = {"quorvane-library"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    std::vector<char*> argv;
    // data() on a non-const string gives the char* that main's signature takes; the pointers stay
    // valid because arguments is not changed again before parsing ends.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    // ASSERT returns from the whole test, not only this row, so rows after a failure go unchecked;
    // it keeps the dereferences below off an empty result.
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->library, row.library);
    EXPECT_EQ(parsed.options->keyword, row.keyword);
    EXPECT_EQ(parsed.options->lists, row.lists);
    EXPECT_EQ(parsed.options->words, row.words);
  }
}

// --lang stands anywhere; on report it sets the page's language too, which is
// Chinese without it.
TEST(LibraryCommandLine, LangStandsAnywhereAndSetsTheReportsLanguage) {
  // Every row needs a language value, but only report rows and the row opening with --lang=en have
  // it compared below.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    ReportLanguage language;
  } rows[] = {
      {"report alone", {"report", "kw.db", "-o", "r.html"}, ReportLanguage::Chinese},
      {"--lang en at the end", {"report", "kw.db", "-o", "r.html", "--lang", "en"}, ReportLanguage::English},
      {"--lang=en before the command", {"--lang=en", "report", "kw.db", "-o", "r.html"}, ReportLanguage::English},
      {"--lang zh", {"report", "--lang", "zh", "kw.db", "-o", "r.html"}, ReportLanguage::Chinese},
      {"another command", {"export", "kw.db", "--lang", "zh"}, ReportLanguage::Chinese},
      {"a negative word's command", {"negative", "add", "kw.db", "二手", "--lang", "en"}, ReportLanguage::English},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments = {"quorvane-library"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(parsed.options);
    // Wherever --lang stands, before, between or after the command's words, kw.db must still land
    // in library.
    EXPECT_EQ(parsed.options->library, "kw.db");
    // For export and negative rows the language field is not compared; only report rows, and the
    // one where --lang=en precedes report, are checked.
    if (row.arguments[0] == "report" || row.arguments[0] == "--lang=en") {
      EXPECT_EQ(parsed.options->language, row.language);
    }
  }
  // The parser chose the process's language; the other tests read English.
  i18n::useLanguage(i18n::Language::English);
}

}  // namespace
}  // namespace quorvane::library
