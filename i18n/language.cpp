/*
 * Turns locale names, the LANGUAGE list and the --lang option into one of the two languages.
 * languageOfVariables picks the messages' locale (LC_ALL, then LC_MESSAGES, then LANG), lets a C
 * locale force English, then walks LANGUAGE's colon list before falling back to the locale's own
 * name.
 */
#include "i18n/language.h"

namespace quorvane::i18n {
namespace {

bool isCLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@");
}

}  // namespace

std::optional<Language> languageOfName(std::string_view name) {
  // The code ends at the first of _ . @ -, so "zh_CN.UTF-8" and "zh-Hant" both give "zh"; a name
  // with none of these is taken whole.
  const std::size_t end = name.find_first_of("_.@-");
  const std::string_view code = name.substr(0, end);
  if (code == "zh") return Language::Chinese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

Language languageOfVariables(const LocaleVariables& variables) {
  const std::string_view locale = !variables.lcAll.empty()        ? variables.lcAll
                                  : !variables.lcMessages.empty() ? variables.lcMessages
                                                                  : variables.lang;
  if (isCLocale(locale)) return Language::English;
  std::string_view list = variables.language;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    if (const auto language = languageOfName(list.substr(0, colon))) return *language;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return languageOfName(locale).value_or(Language::English);
}

std::optional<Language> languageOfOption(std::string_view value) {
  if (value == "zh") return Language::Chinese;
  if (value == "en") return Language::English;
  return std::nullopt;
}

std::optional<std::string_view> langArgument(int argc, const char* const* argv) {
  constexpr std::string_view kOption = "--lang";
  std::optional<std::string_view> value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == kOption) {
      if (i + 1 < argc) value = argv[++i];
    } else if (argument.starts_with(kOption) && argument[kOption.size()] == '=') {
      value = argument.substr(kOption.size() + 1);
    }
  }
  return value;
}

}  // namespace quorvane::i18n
