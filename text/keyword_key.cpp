#include "text/keyword_key.h"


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

// An Aho–Corasick automaton over the keys' bytes: one pass over a keyword
// finds whether any key occurs in it, however many keys there are.
namespace {

std::vector<std::string> keysOf(const std::vector<std::string>& words) {
  std::vector<std::string> keys;
  keys.reserve(words.size());
  for (const std::string& word : words) keys.push_back(normaliseKeyword(word));
  return keys;
}

}  // namespace

NegativeWords::NegativeWords(const std::vector<std::string>& words) : m_matcher(keysOf(words)) {}

bool NegativeWords::excludes(std::string_view keyword) const {
  return !empty() && excludesKey(normaliseKeyword(keyword));
}

}  // namespace quorvane::text
