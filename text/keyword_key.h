#pragma once

// What counts as the same keyword. Two texts are one keyword when their keys
// are equal: the key folds the differences a user does not see or mean
// (full-width Latin letters and digits, the ideographic space, letter case,
// runs of blanks, blanks at either end) and keeps every other byte as it is.
// Line ends are not blanks: a word holding a raw CR or LF stays apart from the
// one without. Bytes that are not UTF-8 pass unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::text {

[[nodiscard]] std::string normaliseKeyword(std::string_view utf8);

// A list of negative words: a keyword is excluded when its key holds the key
// of any of them. Words whose key is empty (blanks only) are dropped, since
// they would exclude everything.
class NegativeWords {
 public:
  NegativeWords() = default;
  explicit NegativeWords(const std::vector<std::string>& words);

  [[nodiscard]] bool empty() const { return m_keys.empty(); }
  [[nodiscard]] bool excludes(std::string_view keyword) const;
  // The same test on a key already made with normaliseKeyword.
  [[nodiscard]] bool excludesKey(std::string_view key) const;

 private:
  std::vector<std::string> m_keys;
};

}  // namespace quorvane::text
