#include "library/roots/segmenter.h"

#include "service/code_page_rules.h"

namespace quorvane::roots {
namespace {

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char32_t codePoint(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Punctuation and symbols outside ASCII: Latin-1's signs, general
// punctuation, CJK symbols and punctuation (、。「」 and the ideographic blank),
// the vertical and small forms, and the full-width and half-width forms that
// are not letters or digits.
bool isSeparator(char32_t c) {
  return (c >= 0x80 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF0F) ||
         (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) ||
         (c >= 0xFFE0 && c <= 0xFFEF);
}

}  // namespace

std::vector<Piece> splitPieces(std::string_view utf8) {
  std::vector<Piece> pieces;
  bool newStretch = true;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const char c = utf8[at];
    if (isAsciiAlnum(c)) {
      std::size_t end = at + 1;
      while (end < utf8.size() &&
             (isAsciiAlnum(utf8[end]) ||
              (utf8[end] == '.' && isDigit(utf8[end - 1]) && end + 1 < utf8.size() && isDigit(utf8[end + 1])))) {
        ++end;
      }
      pieces.push_back({utf8.substr(at, end - at), true, newStretch});
      newStretch = false;
      at = end;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      newStretch = true;
      ++at;
      continue;
    }
    const code_page::Sequence sequence = code_page::utf8Sequence(utf8.substr(at));
    const std::string_view character = utf8.substr(at, sequence.length);
    if (sequence.wellFormed && isSeparator(codePoint(character))) {
      newStretch = true;
    } else {
      pieces.push_back({character, false, newStretch});
      newStretch = false;
    }
    at += sequence.length;
  }
  return pieces;
}

bool isRootShaped(std::string_view word) {
  if (word.empty()) return false;
  // A word that starts with a Latin letter or digit is a run or holds one
  // (u盘 starts with one, 4s店 too); any other word needs a second character.
  return isAsciiAlnum(word.front()) || code_page::utf8Sequence(word).length < word.size();
}

}  // namespace quorvane::roots
