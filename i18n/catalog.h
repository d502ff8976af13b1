#pragma once

// A compiled gettext catalog (the .mo format msgfmt writes) read from bytes
// that outlive it: the programs carry their catalogs inside themselves, so
// that neither the Windows folder nor the Debian package needs locale files,
// and no libintl is needed on either system.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane::i18n {

class Catalog {
 public:
  // The catalog in the bytes, or nothing when they are no .mo file (a wrong
  // magic number, a table or a string outside the bytes). The bytes must
  // outlive the catalog: its texts point into them.
  [[nodiscard]] static std::optional<Catalog> parse(std::string_view bytes);

  // The translation of the message, or nothing when the catalog has none or
  // only an empty one (msgfmt keeps untranslated entries out, but a
  // hand-made catalog may not).
  [[nodiscard]] std::optional<std::string_view> find(std::string_view message) const;
  // The form of a message with a plural for the count n. Catalogs of one
  // plural form (Chinese) always give it; others choose English's rule.
  [[nodiscard]] std::optional<std::string_view> findPlural(std::string_view singular, std::uint64_t n) const;

  [[nodiscard]] std::size_t size() const { return m_entries.size(); }

  // Every message and its translation's forms, for checks of the catalog.
  struct Entry {
    std::string_view message;
    std::string_view plural;  // empty for a message without one
    std::vector<std::string_view> forms;
  };
  [[nodiscard]] std::vector<Entry> entries() const;

 private:
  struct Stored {
    std::string_view plural;
    std::string_view translation;  // the forms, separated by NUL
  };
  std::unordered_map<std::string_view, Stored> m_entries;
};

}  // namespace quorvane::i18n
