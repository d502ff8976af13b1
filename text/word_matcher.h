#pragma once

// Finds whether a text contains any of a set of words, in one pass over the
// text whatever the number of words: an Aho–Corasick automaton over bytes,
// built once into a full transition table. It is the one engine behind the
// negative words (NegativeWords, keyword_key.h) wherever they apply, in the
// miner, the export and the window, which test every keyword against lists
// of a thousand words or more, where a search per word would cost a thousand
// scans per keyword.
//
// Words and texts are bytes; the caller normalises both by the same rule.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::text {

class WordMatcher {
 public:
  // Empty words are ignored: an empty word would be in every text.
  explicit WordMatcher(const std::vector<std::string>& words);

  [[nodiscard]] bool empty() const { return m_classCount == 0; }
  [[nodiscard]] bool foundIn(std::string_view text) const;

 private:
  // Bytes that occur in no word share one class, so the table has a column
  // per distinct byte of the words rather than 256.
  std::uint16_t m_classOf[256] = {};
  std::uint32_t m_classCount = 0;
  std::vector<std::uint32_t> m_next;  // state * m_classCount + class -> state
  std::vector<std::uint8_t> m_accepts;  // 1: a word ends at this state (or at a suffix of it)
};

}  // namespace quorvane::text
