#pragma once

// Which language a program speaks to its user: Simplified Chinese, the one
// translation, or English, the language the messages are written in.
//
// On Linux it follows the environment as gettext reads it: the locale of
// messages is LC_ALL, else LC_MESSAGES, else LANG; when that locale is "C" or
// "POSIX" (or unset) the messages are English and LANGUAGE is ignored, as
// gettext ignores it then; otherwise LANGUAGE, a colon list, names the
// languages in order of preference, and the first of Chinese and English in it
// wins (gettext would skip "en" for want of an English catalog; here English
// is the messages' own language, so a user who puts it first gets it). When
// LANGUAGE names neither, the locale decides. Only the names are read, never
// setlocale's verdict: a Chinese environment gets Chinese even where the
// Chinese locale was never generated, as in many containers.
//
// On Windows it follows the user's interface language.
//
// Every Chinese name (zh, zh_CN, zh_TW, zh_SG, zh_HK.UTF-8 ...) gets
// Simplified Chinese.

#include <optional>
#include <string_view>

namespace quorvane::i18n {

enum class Language { English, Chinese };

// The environment variables that choose the language; an unset one is empty.
struct LocaleVariables {
  std::string_view language;    // LANGUAGE
  std::string_view lcAll;       // LC_ALL
  std::string_view lcMessages;  // LC_MESSAGES
  std::string_view lang;        // LANG
};

[[nodiscard]] Language languageOfVariables(const LocaleVariables& variables);

// The language of one locale or language name ("zh_CN.UTF-8", "en", "zh"),
// or nothing for any other language.
[[nodiscard]] std::optional<Language> languageOfName(std::string_view name);

// The value of the --lang option: "zh" or "en", or nothing for any other.
[[nodiscard]] std::optional<Language> languageOfOption(std::string_view value);

// The user's language as the system tells it (the environment on Linux, the
// interface language on Windows).
[[nodiscard]] Language userLanguage();

// The value given to --lang ("--lang zh" or "--lang=zh") anywhere on the
// command line before a "--", the last one when it is given more than once;
// nothing when there is none. The value is not checked here: the program's
// parser refuses a bad one with its other mistakes.
[[nodiscard]] std::optional<std::string_view> langArgument(int argc, const char* const* argv);

}  // namespace quorvane::i18n
