// The two multi-word matchers against a plain search: text::NegativeWords
// (what mining prunes and the library window hides) and
// text::WordMatcher (what the export, the roots and the stats hide). Both
// are automata that answer "does the text hold any of the words" in one pass.
//
// Checks, by name:
// - "WordMatcher differs from a plain search": foundIn(text) against a
//   string_view::find for each non-empty word, on raw bytes.
// - "NegativeWords.excludesKey differs from a plain search": on raw bytes,
//   against a find for the key of each word whose key is not empty.
// - "NegativeWords.excludes differs from a plain search": the same on the
//   text's key.
// - "the two matchers disagree": both built as the library builds them, from
//   the stored keys (NegativeWords may take keys as words, since a key's key
//   is itself), asked about a keyword's key.
//
// Input: a mode byte, a word count, each word as a length byte and its
// bytes, then the text. In token mode every byte picks a piece from a small
// alphabet, so that words overlap and repeat in the text, as the automata's
// failure links need.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "text/word_matcher.h"
#include "text/keyword_key.h"

namespace quorvane::fuzz {
namespace {

constexpr std::string_view kTokens[] = {
    "a", "a", "a", "b", "b", "c", "A", "B", " ", "\t",
    "\xEF\xBC\xA1",  // Ａ
    "\xE3\x80\x80",  // U+3000
    "\xE4\xB8\xAD",  // 中
    "\xE4", "\xB8", "\xAD", "\xFF", "\x80",
};

std::string decoded(std::string_view bytes, bool tokens) {
  if (!tokens) return std::string(bytes);
  std::string text;
  for (const char byte : bytes) text += kTokens[static_cast<unsigned char>(byte) % std::size(kTokens)];
  return text;
}

bool plainFind(std::string_view text, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (!word.empty() && text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace
}  // namespace quorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::fuzz;

  FuzzInput input(data, size);
  const bool tokens = (input.takeByte() & 1U) != 0;
  const unsigned count = input.takeByte() % 9U;
  std::vector<std::string> words;
  for (unsigned i = 0; i < count; ++i) words.push_back(decoded(input.takeBytes(input.takeByte() % 9U), tokens));
  const std::string text = decoded(input.takeRest(), tokens);

  std::vector<std::string> keys;
  for (const std::string& word : words) {
    std::string key = text::normaliseKeyword(word);
    if (!key.empty()) keys.push_back(std::move(key));
  }
  const std::string textKey = text::normaliseKeyword(text);
  std::string wordList;
  for (const std::string& word : words) wordList += hex(word) + "| ";

  const text::WordMatcher matcher(words);
  const bool plainRaw = plainFind(text, words);
  if (matcher.foundIn(text) != plainRaw) {
    fail("WordMatcher differs from a plain search",
         {{"words", wordList}, {"text", hex(text)}, {"plain", plainRaw ? "found" : "not found"}});
  }

  const text::NegativeWords negative(words);
  const bool plainKeyed = plainFind(text, keys);
  if (negative.excludesKey(text) != plainKeyed) {
    fail("NegativeWords.excludesKey differs from a plain search",
         {{"words", wordList}, {"text", hex(text)}, {"plain", plainKeyed ? "found" : "not found"}});
  }
  const bool plainOfKey = plainFind(textKey, keys);
  if (negative.excludes(text) != plainOfKey) {
    fail("NegativeWords.excludes differs from a plain search",
         {{"words", wordList}, {"text", hex(text)}, {"plain", plainOfKey ? "found" : "not found"}});
  }

  const text::NegativeWords storedNegative(keys);
  const text::WordMatcher storedMatcher(keys);
  if (storedNegative.excludesKey(textKey) != storedMatcher.foundIn(textKey) ||
      storedNegative.excludes(text) != storedMatcher.foundIn(textKey)) {
    fail("the two matchers disagree", {{"words", wordList}, {"text", hex(text)}, {"key", hex(textKey)}});
  }
  return 0;
}
