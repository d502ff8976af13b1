#include "text/keyword_key.h"

#include <algorithm>

namespace quorvane::text {
namespace {

// U+FF01..U+FF3F are EF BC 81..BF, U+FF40..U+FF5E are EF BD 80..9E in UTF-8;
// U+3000 is E3 80 80. 0xEF and 0xE3 are never continuation bytes, so a match
// is a whole character wherever it stands.
char fullWidthAscii(std::string_view text, std::size_t at) {
  if (text.size() - at < 3) return 0;
  const auto b0 = static_cast<unsigned char>(text[at]);
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  const auto b2 = static_cast<unsigned char>(text[at + 2]);
  if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) return static_cast<char>(0x21 + (b2 - 0x81));
  if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) return static_cast<char>(0x60 + (b2 - 0x80));
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return ' ';
  return 0;
}

}  // namespace

std::string normaliseKeyword(std::string_view utf8) {
  std::string key;
  key.reserve(utf8.size());
  bool pendingBlank = false;  // a run of blanks seen after some text, written once text follows
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (static_cast<unsigned char>(c) == 0xEF || static_cast<unsigned char>(c) == 0xE3) {
      if (const char ascii = fullWidthAscii(utf8, i); ascii != 0) {
        c = ascii;
        i += 2;
      }
    }
    if (c == ' ' || c == '\t') {
      pendingBlank = !key.empty();
      continue;
    }
    if (pendingBlank) {
      key += ' ';
      pendingBlank = false;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key += c;
  }
  return key;
}

NegativeWords::NegativeWords(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    std::string key = normaliseKeyword(word);
    if (!key.empty()) m_keys.push_back(std::move(key));
  }
  // A shorter key that another one holds already excludes all the longer one
  // would; duplicates go too.
  std::sort(m_keys.begin(), m_keys.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<std::string> kept;
  for (std::string& key : m_keys) {
    const bool covered = std::any_of(kept.begin(), kept.end(),
                                     [&key](const std::string& shorter) { return key.find(shorter) != std::string::npos; });
    if (!covered) kept.push_back(std::move(key));
  }
  m_keys = std::move(kept);
}

bool NegativeWords::excludes(std::string_view keyword) const {
  return !m_keys.empty() && excludesKey(normaliseKeyword(keyword));
}

bool NegativeWords::excludesKey(std::string_view key) const {
  return std::any_of(m_keys.begin(), m_keys.end(),
                     [key](const std::string& negative) { return key.find(negative) != std::string_view::npos; });
}

}  // namespace quorvane::text
