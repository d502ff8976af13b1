#pragma once

// The words the segmenter knows, each with how likely it is: the built-in
// dictionary plus the user's own words.
//
// The words are kept sorted by their bytes, so that one binary search tells
// both whether a text is a word and whether any word begins with it; a
// segmenter extends a candidate piece by piece and stops at the first text no
// word begins with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvane::roots {

class WordDictionary {
 public:
  // The built-in words (built_in_words.h), decoded.
  [[nodiscard]] static WordDictionary builtIn();
  // Words from a dictionary in the compact form of make_word_data.py.
  [[nodiscard]] static WordDictionary fromCompactData(std::string_view data);

  // Adds the user's words (normalised keywords' text). A user word that is
  // also a built-in word keeps the built-in likelihood but is marked as the
  // user's; a new one is given the likelihood of the commonest built-in word.
  // Empty words are skipped.
  void addUserWords(const std::vector<std::string>& words);

  struct Lookup {
    bool isWord = false;
    bool isUserWord = false;
    bool isPrefix = false;  // some longer word begins with the text
    double logProbability = 0;
    std::size_t position = 0;  // where a search for a longer text may begin
  };
  // Looks `text` up, searching from `from` (0, or the position a lookup of a
  // prefix of `text` gave).
  [[nodiscard]] Lookup find(std::string_view text, std::size_t from = 0) const;

  // What a piece no word covers is worth: less than any word.
  [[nodiscard]] double unknownLogProbability() const { return m_unknownLogProbability; }
  [[nodiscard]] std::size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    double logProbability;
    bool user;
  };
  [[nodiscard]] std::string_view word(const Entry& entry) const { return {m_bytes.data() + entry.offset, entry.length}; }
  void indexFirstCharacters();

  std::string m_bytes;
  std::vector<Entry> m_entries;
  // The entries that begin with each first character (its bytes as a
  // number), so that a search looks at a few dozen words, not all of them.
  std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>> m_byFirstCharacter;
  double m_unknownLogProbability = 0;
  double m_bestLogProbability = 0;
};

}  // namespace quorvane::roots
