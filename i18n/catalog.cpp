#include "i18n/catalog.h"

#include <cstring>

namespace quorvane::i18n {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

std::uint32_t swapped(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) | (value << 24);
}

// The .mo file's words in the byte order its magic number shows.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

  std::optional<std::uint32_t> word(std::uint64_t offset) const {
    if (offset + 4 > m_bytes.size()) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, m_bytes.data() + offset, 4);
    return m_swap ? swapped(value) : value;
  }
  void setSwap(bool swap) { m_swap = swap; }

  // The string that a table's entry (length, offset) at `at` describes; the
  // NUL after it must be in the bytes too, as msgfmt writes it.
  std::optional<std::string_view> string(std::uint64_t at) const {
    const auto length = word(at);
    const auto offset = word(at + 4);
    if (!length || !offset) return std::nullopt;
    if (std::uint64_t{*offset} + *length + 1 > m_bytes.size()) return std::nullopt;
    return m_bytes.substr(*offset, *length);
  }

 private:
  std::string_view m_bytes;
  bool m_swap = false;
};

std::vector<std::string_view> formsOf(std::string_view translation) {
  std::vector<std::string_view> forms;
  for (;;) {
    const std::size_t end = translation.find('\0');
    forms.push_back(translation.substr(0, end));
    if (end == std::string_view::npos) return forms;
    translation.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<Catalog> Catalog::parse(std::string_view bytes) {
  Reader reader(bytes);
  const auto magic = reader.word(0);
  if (!magic || (*magic != kMagic && *magic != kMagicSwapped)) return std::nullopt;
  reader.setSwap(*magic == kMagicSwapped);
  const auto count = reader.word(8);
  const auto originals = reader.word(12);
  const auto translations = reader.word(16);
  if (!count || !originals || !translations) return std::nullopt;
  // Each entry takes 8 bytes in each table: a count past what the bytes can
  // hold is a damaged file, not a reason to reserve memory for it.
  if (std::uint64_t{*count} * 8 > bytes.size()) return std::nullopt;
  Catalog catalog;
  catalog.m_entries.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = reader.string(std::uint64_t{*originals} + std::uint64_t{i} * 8);
    const auto translation = reader.string(std::uint64_t{*translations} + std::uint64_t{i} * 8);
    if (!original || !translation) return std::nullopt;
    // The entry of the empty message is the catalog's header.
    if (original->empty()) continue;
    const std::size_t pluralAt = original->find('\0');
    const std::string_view message = original->substr(0, pluralAt);
    const std::string_view plural =
        pluralAt == std::string_view::npos ? std::string_view{} : original->substr(pluralAt + 1);
    catalog.m_entries[message] = Stored{plural, *translation};
  }
  return catalog;
}

std::optional<std::string_view> Catalog::find(std::string_view message) const {
  const auto found = m_entries.find(message);
  if (found == m_entries.end()) return std::nullopt;
  const std::string_view first = formsOf(found->second.translation).front();
  if (first.empty()) return std::nullopt;
  return first;
}

std::optional<std::string_view> Catalog::findPlural(std::string_view singular, std::uint64_t n) const {
  const auto found = m_entries.find(singular);
  if (found == m_entries.end()) return std::nullopt;
  const std::vector<std::string_view> forms = formsOf(found->second.translation);
  const std::size_t index = forms.size() == 1 ? 0 : (n == 1 ? 0 : 1);
  if (forms[index].empty()) return std::nullopt;
  return forms[index];
}

std::vector<Catalog::Entry> Catalog::entries() const {
  std::vector<Entry> all;
  all.reserve(m_entries.size());
  for (const auto& [message, stored] : m_entries) {
    all.push_back(Entry{message, stored.plural, formsOf(stored.translation)});
  }
  return all;
}

}  // namespace quorvane::i18n
