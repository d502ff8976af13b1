#pragma once

// The messages a program shows to people, in the language it speaks.
//
//   _("no seeds")                                    a plain message
//   _f("cannot read {0}: {1}", path, why)            with values
//   _n("{0} keyword failed", "{0} keywords failed", n, withThousands(n))
//   N_("E&xit")                                      a constant, translated where shown
//
// The markers are what xgettext extracts into the catalog's template
// (--keyword=_ --keyword=_f:1 --keyword=_n:1,2 --keyword=N_), so a message must be written
// as a string literal inside them. Values go in as numbered placeholders, so
// that a translation may put them in another order. A message the catalog
// lacks shows in English: never an empty line.
//
// The language is the process's, chosen once at the start (useLanguage) before
// any thread that speaks starts; until then it is English, so tests of the
// units see the messages as they are written.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "i18n/language.h"

namespace quorvane::i18n {

void useLanguage(Language language);
[[nodiscard]] Language currentLanguage();

// The --lang value on the command line if it is a good one, else the user's
// language; made the process's and returned.
Language useLanguageOf(int argc, const char* const* argv);

// The message in the current language.
[[nodiscard]] std::string_view translated(std::string_view message);
// The form of the message for the count n in the current language.
[[nodiscard]] std::string_view translatedPlural(std::string_view singular, std::string_view plural, std::uint64_t n);
// The same in a language given, whatever the process's is (a report written in
// a language of its own).
[[nodiscard]] std::string_view translatedIn(Language language, std::string_view message);

// Fills {0}, {1} ... with the values; "{{" and "}}" are a brace itself; a
// placeholder with no value stays as it is written.
[[nodiscard]] std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> values);

// One value for a placeholder: text as it is, a whole number in digits.
class Value {
 public:
  Value(std::string_view text) : m_view(text) {}
  Value(const std::string& text) : m_view(text) {}
  Value(const char* text) : m_view(text) {}
  template <typename Integer, std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, char> &&
                                                   !std::is_same_v<Integer, bool>,
                                               int> = 0>
  Value(Integer number) : m_own(std::to_string(number)), m_view(m_own) {}
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  [[nodiscard]] std::string_view view() const { return m_view; }

 private:
  std::string m_own;
  std::string_view m_view;
};

[[nodiscard]] inline std::string _(std::string_view message) { return std::string(translated(message)); }

// A message kept in a constant, for a table of captions, and translated each
// time it is shown:
//
//   inline constexpr Message kQuit = N_("E&xit");
//   button.setText(kQuit);              // "E&xit", or "退出(&X)" in Chinese
//
// N_ is the marker xgettext extracts; the constant itself holds the English.
class Message {
 public:
  constexpr explicit Message(std::string_view english) : m_english(english) {}

  [[nodiscard]] constexpr std::string_view english() const { return m_english; }
  [[nodiscard]] std::string_view text() const { return translated(m_english); }
  operator std::string_view() const { return text(); }
  // Compared as it is shown.
  friend bool operator==(const Message& message, std::string_view shown) { return message.text() == shown; }

 private:
  std::string_view m_english;
};

[[nodiscard]] constexpr Message N_(std::string_view english) { return Message(english); }

template <typename... Values>
[[nodiscard]] std::string _f(std::string_view message, const Values&... values) {
  return substitute(translated(message), {Value(values).view()...});
}

template <typename... Values>
[[nodiscard]] std::string _n(std::string_view singular, std::string_view plural, std::uint64_t n,
                             const Values&... values) {
  return substitute(translatedPlural(singular, plural, n), {Value(values).view()...});
}

}  // namespace quorvane::i18n
