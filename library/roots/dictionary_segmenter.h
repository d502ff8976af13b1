#pragma once

// The segmenter Quorvane uses: the most likely way to cut a stretch of text
// into dictionary words, where a cut's likelihood is the product of its
// words' likelihoods (their counts in the dictionary over the total).
//
// The candidate words of a stretch form a graph from piece to piece; the best
// cut is found from the end of the stretch to its start, each piece taking the
// best of the words that begin there followed by the best cut after them. A
// piece no word covers is a word of its own, worth less than any known word.
//
// The user's words win: a cut is first judged by how many pieces the user's
// words cover, and only then by its likelihood, so a user word is used
// wherever it fits, even against a longer built-in word.

#include "library/roots/segmenter.h"
#include "library/roots/word_dictionary.h"

namespace quorvane::roots {

class DictionarySegmenter : public Segmenter {
 public:
  explicit DictionarySegmenter(WordDictionary dictionary) : m_dictionary(std::move(dictionary)) {}

  [[nodiscard]] std::vector<std::string_view> segment(std::string_view utf8) const override;

 private:
  WordDictionary m_dictionary;
};

}  // namespace quorvane::roots
