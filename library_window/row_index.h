#pragma once

// The keyword table's index, kept on the table's own thread: for each
// keyword of the library its id, key, latest figures and first-seen moment,
// in columns of their own (a million keywords take some 56 MB), and the work
// done over them: filtering, ordering, the groups a group filter needs.
//
// Rows are kept in id order, which is the order keywords entered the library;
// new rows only ever come at the end.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/roots/root_setup.h"
#include "library_window/keyword_rows.h"
#include "text/keyword_key.h"

namespace quorvane::library_window {

using RowNumber = std::uint32_t;

class RowIndex;

// The members of the group a group filter names, made again only when what
// they come from changes: the other filters, the rows, the negative words,
// the word files.
class GroupCache {
 public:
  // The word files the library remembers; a change makes the cutting again.
  void useFiles(std::optional<std::string> wordsFile, std::optional<std::string> stopRootsFile);

  // Marks in `members` (one byte per row) the rows of `group` among the
  // rows `candidates`. False when abandoned.
  [[nodiscard]] bool members(const RowIndex& index, const RowFilter& others, const std::string& group,
                             const std::vector<RowNumber>& candidates, const std::function<bool()>& abandoned,
                             const std::vector<std::uint8_t>*& members);

 private:
  std::optional<std::string> m_wordsFile;
  std::optional<std::string> m_stopRootsFile;
  std::unique_ptr<roots::RootSetup> m_setup;
  bool m_valid = false;
  RowFilter m_others;
  std::string m_group;
  std::size_t m_rows = 0;
  std::uint64_t m_hiddenVersion = 0;
  std::chrono::steady_clock::time_point m_madeAt;
  std::vector<std::uint8_t> m_members;
};

class RowIndex {
 public:
  [[nodiscard]] std::size_t size() const { return m_ids.size(); }
  [[nodiscard]] std::int64_t lastId() const { return m_ids.empty() ? 0 : m_ids.back(); }
  [[nodiscard]] std::int64_t id(RowNumber row) const { return m_ids[row]; }
  [[nodiscard]] std::string_view key(RowNumber row) const {
    const std::uint32_t begin = row == 0 ? 0 : m_keyEnds[row - 1];
    return std::string_view(m_keys).substr(begin, m_keyEnds[row] - begin);
  }
  [[nodiscard]] bool hasFigures(RowNumber row) const { return m_days[row] != 0; }
  [[nodiscard]] std::int64_t total(RowNumber row) const { return m_totals[row]; }
  [[nodiscard]] std::int64_t today(RowNumber row) const { return m_todays[row]; }
  [[nodiscard]] bool hidden(RowNumber row) const { return m_hidden[row] != 0; }
  [[nodiscard]] std::uint64_t hiddenCount() const { return m_hiddenCount; }
  // Moves whenever which rows are hidden may have changed.
  [[nodiscard]] std::uint64_t hiddenVersion() const { return m_hiddenVersion; }
  // The row of a keyword id, or nothing.
  [[nodiscard]] std::optional<RowNumber> rowOf(std::int64_t id) const;

  void reserve(std::size_t rows);
  // A new row; ids come in increasing order. `day` is 'YYYY-MM-DD', empty
  // without figures.
  void append(std::int64_t id, std::string_view key, std::int64_t firstSeen, std::string_view day, std::int64_t today,
              std::int64_t total);
  // Newer figures of a row read before.
  void setFigures(RowNumber row, std::string_view day, std::int64_t today, std::int64_t total);
  // The keys of the negative words; rows holding one are hidden.
  void setNegativeWords(const std::vector<std::string>& keys);
  // Each row's parent by the answers (child id, parent id) given; parents
  // are kept until rows are added.
  [[nodiscard]] bool parentsKnown() const { return m_parentsKnown; }
  void beginParents();
  void noteAnswer(std::int64_t child, std::int64_t parent);
  void endParents();

  // The ids of the rows that pass `filter`, in `order`. False, with `ids`
  // left as it is, when `abandoned` said so on the way.
  [[nodiscard]] bool compute(const RowFilter& filter, const RowOrder& order, const std::function<bool()>& abandoned,
                             GroupCache& groups, std::vector<std::int64_t>& ids);

  // The rows that pass every filter but the group, in row order. False when
  // abandoned.
  [[nodiscard]] bool passing(const RowFilter& filter, const std::function<bool()>& abandoned,
                             std::vector<RowNumber>& rows);

 private:
  struct Words {
    std::vector<std::string> words;  // normalised, longest first
  };
  [[nodiscard]] static Words filterWords(const std::string& text);
  [[nodiscard]] bool passes(RowNumber row, const Words& words, const RowFilter& filter) const;
  [[nodiscard]] bool ensureOrder(Column column, const std::function<bool()>& abandoned);
  // Every row in `column`'s order, made anew; throws Abandoned.
  template <typename Entry>
  void sortAfresh(Column column, const std::function<bool()>& abandoned);
  [[nodiscard]] bool less(Column column, RowNumber a, RowNumber b) const;
  [[nodiscard]] bool inTail(Column column, RowNumber row) const;
  [[nodiscard]] bool sameValue(Column column, RowNumber a, RowNumber b) const;

  std::vector<std::int64_t> m_ids;
  std::string m_keys;
  std::vector<std::uint32_t> m_keyEnds;  // the texts of a window's keywords stay far below 4 GiB
  std::vector<std::uint64_t> m_keyPrefixes;  // the first 8 bytes, big-endian: most comparisons end there
  std::vector<std::int64_t> m_totals;
  std::vector<std::int64_t> m_todays;
  std::vector<std::int32_t> m_days;  // YYYYMMDD; 0: no figures
  std::vector<std::int64_t> m_firstSeen;
  std::vector<std::uint8_t> m_hidden;
  std::uint64_t m_hiddenCount = 0;
  std::uint64_t m_hiddenVersion = 0;
  text::NegativeWords m_negative;

  std::vector<std::int32_t> m_parents;  // row of the parent; -1: none
  bool m_parentsKnown = false;
  std::vector<std::int64_t> m_parentSeen;  // while noting answers: the chosen parent's first_seen

  // Every row in one column's order (ascending, rows without a value at the
  // end), kept while the rows stay; made again or merged when they change.
  struct Permutation {
    std::optional<Column> column;
    std::vector<RowNumber> rows;
    std::size_t tail = 0;  // rows from here on have no value in the column
  };
  Permutation m_order;

  // The last filter's result, so that typing one more letter only looks at
  // the rows that passed before.
  struct LastFilter {
    bool valid = false;
    RowFilter filter;
    std::size_t rows = 0;
    std::uint64_t hiddenVersion = 0;
    std::vector<RowNumber> passing;  // in row order; not kept for a filter every row passes
  };
  LastFilter m_last;
};

}  // namespace quorvane::library_window
