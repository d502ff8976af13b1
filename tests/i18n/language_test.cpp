#include "i18n/language.h"

#include <gtest/gtest.h>

#include <vector>

#include "i18n/translate.h"

namespace quorvane::i18n {
namespace {

TEST(LanguageOfVariables, ReadsTheEnvironmentAsGettextDoes) {
  const struct {
    const char* name;
    LocaleVariables variables;
    Language expected;
  } rows[] = {
      {"nothing set", {}, Language::English},
      {"LANG Chinese, locale not needed", {"", "", "", "zh_CN.UTF-8"}, Language::Chinese},
      {"Taiwan gets Simplified Chinese", {"", "", "", "zh_TW.UTF-8"}, Language::Chinese},
      {"Singapore", {"", "", "", "zh_SG"}, Language::Chinese},
      {"plain zh", {"", "", "", "zh"}, Language::Chinese},
      {"English LANG", {"", "", "", "en_US.UTF-8"}, Language::English},
      {"another language", {"", "", "", "fr_FR.UTF-8"}, Language::English},
      {"LC_ALL over LANG", {"", "en_US.UTF-8", "", "zh_CN.UTF-8"}, Language::English},
      {"LC_MESSAGES over LANG", {"", "", "zh_CN.UTF-8", "en_US.UTF-8"}, Language::Chinese},
      {"LC_ALL over LC_MESSAGES", {"", "zh_CN.UTF-8", "en_US.UTF-8", ""}, Language::Chinese},
      {"LANGUAGE over the locale", {"zh_CN", "", "", "en_US.UTF-8"}, Language::Chinese},
      {"LANGUAGE English first", {"en:zh_CN", "", "", "zh_CN.UTF-8"}, Language::English},
      {"LANGUAGE skips languages with no translation", {"fr:de:zh", "", "", "en_US.UTF-8"}, Language::Chinese},
      {"LANGUAGE of none of ours: the locale", {"fr:de", "", "", "zh_CN.UTF-8"}, Language::Chinese},
      {"LANGUAGE ignored in the C locale", {"zh_CN", "", "", "C"}, Language::English},
      {"LANGUAGE ignored in C.UTF-8", {"zh_CN", "C.UTF-8", "", ""}, Language::English},
      {"LANGUAGE ignored with no locale", {"zh_CN", "", "", ""}, Language::English},
      {"LANGUAGE ignored in POSIX", {"zh_CN", "", "", "POSIX"}, Language::English},
      {"LANGUAGE with empty entries", {"::zh_CN:", "", "", "en_US"}, Language::Chinese},
      {"modifier", {"", "", "", "zh_CN.GB18030@stroke"}, Language::Chinese},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(languageOfVariables(row.variables), row.expected);
  }
}

TEST(LangArgument, FoundWhereverItStandsBeforeDoubleDash) {
  const struct {
    const char* name;
    std::vector<const char*> argv;
    std::optional<std::string_view> expected;
  } rows[] = {
      {"none", {"p", "seed"}, std::nullopt},
      {"first", {"p", "--lang", "zh", "seed"}, "zh"},
      {"last", {"p", "seed", "-o", "x.csv", "--lang", "en"}, "en"},
      {"with equals", {"p", "--lang=zh"}, "zh"},
      {"the last of two", {"p", "--lang", "zh", "--lang=en"}, "en"},
      {"after -- it is a seed", {"p", "--", "--lang", "zh"}, std::nullopt},
      {"no value", {"p", "--lang"}, std::nullopt},
      {"a longer option is another", {"p", "--language=zh"}, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(langArgument(static_cast<int>(row.argv.size()), row.argv.data()), row.expected);
  }
  EXPECT_EQ(languageOfOption("zh"), Language::Chinese);
  EXPECT_EQ(languageOfOption("en"), Language::English);
  EXPECT_EQ(languageOfOption("fr"), std::nullopt);
  EXPECT_EQ(languageOfOption("zh_CN"), std::nullopt);
}

TEST(Substitute, FillsNumberedPlaceholdersInAnyOrder) {
  EXPECT_EQ(substitute("{0} of {1}", {"a", "b"}), "a of b");
  EXPECT_EQ(substitute("{1} 的 {0}", {"a", "b"}), "b 的 a");
  EXPECT_EQ(substitute("{0}{0}", {"x"}), "xx");
  EXPECT_EQ(substitute("{{0}} {0}", {"x"}), "{0} x");
  EXPECT_EQ(substitute("{2} {x} {", {"a"}), "{2} {x} {");
  // A value is never read for placeholders: braces in a keyword stay.
  EXPECT_EQ(substitute("{0} {1}", {"{1}", "b"}), "{1} b");
}

TEST(Translate, FallsBackToEnglishAndFollowsTheLanguage) {
  useLanguage(Language::Chinese);
  EXPECT_EQ(_("a message no catalog has"), "a message no catalog has");
  EXPECT_EQ(_n("{0} thing", "{0} things", 1, 1), "1 thing");
  EXPECT_EQ(_n("{0} thing", "{0} things", 3, 3), "3 things");
  EXPECT_EQ(_f("{0} and {1}", "x", std::uint64_t{7}), "x and 7");
  useLanguage(Language::English);
}

}  // namespace
}  // namespace quorvane::i18n
