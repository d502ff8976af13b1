#pragma once

// What counts as the same keyword. Two texts are one keyword when their keys
// are equal: the key folds the differences a user does not see or mean
// (full-width Latin letters and digits, the ideographic space, letter case,
// runs of blanks, blanks at either end) and keeps every other byte as it is.
// Line ends are not blanks: a word holding a raw CR or LF stays apart from the
// one without. Bytes that are not UTF-8 pass unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/word_matcher.h"

namespace quorvane::text {

[[nodiscard]] std::string normaliseKeyword(std::string_view utf8);

// A list of negative words: a keyword is excluded when its key holds the key
// of any of them. Words whose key is empty (blanks only) are dropped, since
// they would exclude everything.
// The test takes one pass over the keyword whatever the number of negative
// words, so long lists cost no more per keyword than short ones.
class NegativeWords {
 public:
  NegativeWords() = default;
  explicit NegativeWords(const std::vector<std::string>& words);

  [[nodiscard]] bool empty() const { return m_matcher.empty(); }
  [[nodiscard]] bool excludes(std::string_view keyword) const;
  // The same test on a key already made with normaliseKeyword.
  [[nodiscard]] bool excludesKey(std::string_view key) const { return m_matcher.foundIn(key); }

 private:
  WordMatcher m_matcher{{}};
};

}  // namespace quorvane::text
