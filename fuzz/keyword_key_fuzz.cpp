// The keyword key (text::normaliseKeyword) against a plain rewrite of its
// rule, and for idempotence.
//
// Checks, by name:
// - "key differs from the plain rewrite": the fast key scans bytes and
//   matches the three-byte forms in place; the rewrite here decodes UTF-8
//   into characters first (a byte that starts no well-formed character is
//   kept as it is), maps the characters, then splits on blanks and joins the
//   words with one blank. Two ways to the same rule.
// - "key of a key differs from the key": the key is a fixed point, which the
//   library counts on when it matches stored keys as words.
//
// Input: a mode byte, then the text. In token mode each byte picks a piece
// (full-width letters at the ends of their ranges and just past them, the
// ideographic space, its neighbours, loose lead and trail bytes, blanks and
// line ends), so that the fuzzer meets the three-byte forms often.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "text/keyword_key.h"

namespace quorvane::fuzz {
namespace {

constexpr std::string_view kTokens[] = {
    "\xEF\xBC\x81",  // ！ U+FF01, the first full-width character
    "\xEF\xBC\xBF",  // ＿ U+FF3F
    "\xEF\xBD\x80",  // ｀ U+FF40
    "\xEF\xBD\x9E",  // ～ U+FF5E, the last
    "\xEF\xBD\x9F",  // U+FF5F, just past them
    "\xEF\xBC\x80",  // U+FF00, just before them
    "\xEF\xBC\xA1",  // Ａ
    "\xEF\xBC\xBA",  // Ｚ
    "\xEF\xBD\x81",  // ａ
    "\xEF\xBC\x90",  // ０
    "\xE3\x80\x80",  // U+3000, the ideographic space
    "\xE3\x80\x81",  // 、 U+3001
    "\xE4\xB8\xAD",  // 中
    "\xEF", "\xBC", "\xBD", "\xE3", "\x80", "\x81", "\xF0\x9F", "\xC0",
    " ", "\t", "\r", "\n", "A", "Z", "a", "[", "@", "0", "\xC2\xA0",
};

// The characters of a text: a well-formed UTF-8 character as its code point
// and bytes, or a byte that starts none (code point -1), kept as it is.
struct Piece {
  std::int32_t codePoint;
  std::string bytes;
};

// Decodes by the table of well-formed UTF-8 byte sequences, written out.
std::vector<Piece> decode(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::int32_t value = 0;
    if (b0 < 0x80) {
      length = 1;
      value = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      value = b0 & 0x0F;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      value = b0 & 0x07;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    }
    bool wellFormed = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) wellFormed = false;
      value = (value << 6) | (b & 0x3F);
    }
    if (!wellFormed) {
      pieces.push_back({-1, std::string(1, text[i])});
      ++i;
      continue;
    }
    pieces.push_back({value, std::string(text.substr(i, length))});
    i += length;
  }
  return pieces;
}

// The rule, step by step: full-width ASCII to ASCII and U+3000 to a blank,
// ASCII capitals to small letters, then the words between blanks (space and
// tab) joined by one blank.
std::string plainKey(std::string_view text) {
  std::string mapped;
  for (const Piece& piece : decode(text)) {
    std::int32_t c = piece.codePoint;
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 0x3000) c = ' ';
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c >= 0 && c < 0x80) {
      mapped += static_cast<char>(c);
    } else {
      mapped += piece.bytes;
    }
  }
  std::vector<std::string> words{std::string{}};
  for (const char c : mapped) {
    if (c == ' ' || c == '\t') {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  if (words.back().empty()) words.pop_back();
  std::string key;
  for (const std::string& word : words) {
    if (!key.empty()) key += ' ';
    key += word;
  }
  return key;
}

}  // namespace
}  // namespace quorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::fuzz;

  FuzzInput input(data, size);
  const unsigned mode = input.takeByte();
  const std::string_view body = input.takeRest();
  std::string text;
  if ((mode & 1U) != 0) {
    for (const char byte : body) text += kTokens[static_cast<unsigned char>(byte) % std::size(kTokens)];
  } else {
    text = body;
  }

  const std::string key = text::normaliseKeyword(text);
  const std::string model = plainKey(text);
  if (key != model) {
    fail("key differs from the plain rewrite", {{"text", hex(text)}, {"key", hex(key)}, {"model", hex(model)}});
  }
  const std::string again = text::normaliseKeyword(key);
  if (again != key) {
    fail("key of a key differs from the key", {{"text", hex(text)}, {"key", hex(key)}, {"again", hex(again)}});
  }
  return 0;
}
