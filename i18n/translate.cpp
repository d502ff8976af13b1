/*
 * Keeps the process's language in an atomic and looks messages up in the Chinese catalog, parsed
 * once from the built-in bytes. The English text passed in comes back when the language is English
 * or the catalog lacks the message. substitute then fills numbered placeholders in whichever text
 * was chosen.
 */
#include "i18n/translate.h"

#include <atomic>

#include "i18n/catalog.h"
#include "i18n/embedded_catalogs.h"

namespace quorvane::i18n {
namespace {

std::atomic<Language> g_language{Language::English};

// The Chinese catalog, read once from the bytes built into the program; an
// unreadable one (it never is: the build makes it) leaves every message in
// English.
const Catalog* chineseCatalog() {
  // A function-local static, so the bytes are parsed on the first lookup only, and threads racing
  // to that call still initialise it once.
  static const std::optional<Catalog> catalog = Catalog::parse(chineseCatalogBytes());
  return catalog ? &*catalog : nullptr;
}

}  // namespace

void useLanguage(Language language) { g_language.store(language); }

Language currentLanguage() { return g_language.load(); }

Language useLanguageOf(int argc, const char* const* argv) {
  std::optional<Language> chosen;
  if (const auto value = langArgument(argc, argv)) chosen = languageOfOption(*value);
  // An unknown --lang value leaves chosen empty, so it falls back to the user's language just as
  // when no option is given.
  const Language language = chosen.value_or(userLanguage());
  useLanguage(language);
  return language;
}

std::string_view translatedIn(Language language, std::string_view message) {
  if (language == Language::Chinese) {
    if (const Catalog* catalog = chineseCatalog()) {
      if (const auto found = catalog->find(message)) return *found;
    }
  }
  return message;
}

std::string_view translated(std::string_view message) { return translatedIn(currentLanguage(), message); }

std::string_view translatedPlural(std::string_view singular, std::string_view plural, std::uint64_t n) {
  if (currentLanguage() == Language::Chinese) {
    if (const Catalog* catalog = chineseCatalog()) {
      if (const auto found = catalog->findPlural(singular, n)) return *found;
    }
  }
  // English's rule: only 1 takes the singular, so 0 and 2 both take the plural.
  return n == 1 ? singular : plural;
}

std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  text.reserve(pattern.size() + 16 * values.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // "{{" or "}}" writes one brace and skips the second, so "{{0}}" gives "{0}" and is not read
    // as a placeholder.
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      text += c;
      ++i;
      continue;
    }
    if (c == '{') {
      const std::size_t close = pattern.find('}', i + 1);
      const std::string_view digits =
          close == std::string_view::npos ? std::string_view{} : pattern.substr(i + 1, close - i - 1);
      std::size_t index = 0;
      // The index has one or two decimal digits, so "{12}" names the thirteenth value. "{}",
      // "{x}", "{123}", an unclosed "{" or an index past the values fall through and are copied
      // character by character.
      bool number = !digits.empty() && digits.size() <= 2;
      for (const char d : digits) {
        if (d < '0' || d > '9') number = false;
        index = index * 10 + static_cast<std::size_t>(d - '0');
      }
      if (number && index < values.size()) {
        text += values.begin()[index];
        i = close;
        continue;
      }
    }
    text += c;
  }
  return text;
}

}  // namespace quorvane::i18n
