#pragma once

// The keywords of a library with their roots, gathered row by row, and the two
// computations over them: the roots with their counts and volumes, and the
// keywords' groups.
//
// A keyword's roots are its words (after normalisation and segmentation) that
// are root-shaped (two or more characters, or a run of Latin letters and
// digits) and not stop roots, each once, in the order they first appear.
//
// Everything here is a pure function of the rows: the results do not depend
// on the order the rows came in. Each row is a distinct keyword; a keyword
// added twice counts twice. Memory grows linearly with the keywords and their
// roots: the keywords' texts in one buffer, their roots as numbers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/roots/segmenter.h"
#include "library/roots/word_list.h"

namespace quorvane::roots {

using KeywordIndex = std::uint32_t;
using RootId = std::uint32_t;

// Only roots in at least this many keywords are listed and form groups.
inline constexpr std::size_t kDefaultMinKeywords = 3;

class RootIndex {
 public:
  // Both are used by add() and must outlive the index.
  RootIndex(const Segmenter& segmenter, const StopRoots& stopRoots);

  // One keyword as shown, with its latest volume figures (0 when it has none).
  void add(std::string_view keyword, std::int64_t total, std::int64_t today);

  [[nodiscard]] std::size_t keywordCount() const { return m_totals.size(); }
  [[nodiscard]] std::string_view keyword(KeywordIndex k) const;
  [[nodiscard]] std::int64_t total(KeywordIndex k) const { return m_totals[k]; }
  [[nodiscard]] std::int64_t today(KeywordIndex k) const { return m_todays[k]; }
  [[nodiscard]] std::span<const RootId> roots(KeywordIndex k) const;
  // The keyword's roots separated by single blanks (a root holds no blank).
  [[nodiscard]] std::string rootsText(KeywordIndex k) const;

  [[nodiscard]] std::size_t rootCount() const { return m_rootTexts.size(); }
  [[nodiscard]] std::string_view rootText(RootId r) const { return m_rootTexts[r]; }

 private:
  const Segmenter& m_segmenter;
  const StopRoots& m_stopRoots;
  std::string m_keywordBytes;
  std::vector<std::size_t> m_keywordEnds;
  std::vector<std::int64_t> m_totals;
  std::vector<std::int64_t> m_todays;
  std::vector<RootId> m_rootIds;
  std::vector<std::size_t> m_rootEnds;
  // A deque never moves its elements, so the views of the root texts (the
  // map's keys included) stay valid as it grows.
  std::deque<std::string> m_rootStore;
  std::vector<std::string_view> m_rootTexts;
  std::unordered_map<std::string_view, RootId> m_rootByText;
};

struct RootRow {
  std::string_view root;
  std::size_t keywords = 0;
  std::int64_t total = 0;  // sums of the keywords' latest figures
  std::int64_t today = 0;
  // The keyword with the greatest total; on a tie the shortest, then the first
  // in byte order.
  KeywordIndex example = 0;
};

// The roots in at least minKeywords keywords, by keyword count, then total
// volume (both greatest first), then root text in byte order.
[[nodiscard]] std::vector<RootRow> listRoots(const RootIndex& index, std::size_t minKeywords = kDefaultMinKeywords);

struct Group {
  std::string_view name;  // its root, or kUngroupedName
  bool ungrouped = false;
  std::int64_t total = 0;
  std::int64_t today = 0;
  // By total (greatest first), then keyword text in byte order.
  std::vector<KeywordIndex> keywords;
};

// The ungrouped bucket's name; no root can be spelt so, as roots hold no
// punctuation.
inline constexpr std::string_view kUngroupedName = "(ungrouped)";

// Every keyword in exactly one group. Greedy: the root with the most keywords
// not yet grouped takes them all as its group; on a tie the one whose
// ungrouped keywords have the greater total volume, then the root text first
// in byte order; repeat. Only roots in at least minKeywords keywords form
// groups; a keyword with none of them goes to the ungrouped bucket, which
// comes last and only when it is not empty. Groups come in the order they
// were formed.
[[nodiscard]] std::vector<Group> groupKeywords(const RootIndex& index, std::size_t minKeywords = kDefaultMinKeywords);

}  // namespace quorvane::roots
