#pragma once

// The library window's keyword table, toolkit-free: every keyword of a library
// with its filter, its order and the window of rows on screen.
//
// A table of a million keywords must follow every keystroke of the filter, so
// the rows are kept as a compact index in memory (each keyword's id, its key
// for filtering, its latest figures, its day and first-seen moment, the texts
// in one buffer), loaded once on a thread of the table's own and then kept up
// to date with what a miner files. Filtering and sorting run on that thread
// over the index; the parent and the shown form of the rows on screen are read
// from the library by id, a few at a time, into a small cache.
//
// Threads: every public function is called on the window's thread and returns
// at once. Work finished on the table's thread is announced by calling
// `notify` (from that thread); the window then calls takeResult() on its own
// thread, which puts the newest result in use. A filter or order given while
// another is being computed abandons that one: it is never queued behind it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::library_window {

enum class Column { Keyword, Parent, Today, Total, Day, FirstSeen };
inline constexpr int kColumnCount = 6;

struct RowFilter {
  std::string words;                     // UTF-8, blank-separated; a row holds every one (compared normalised)
  std::optional<std::int64_t> minTotal;  // rows without figures fail it
  bool onlyWithFigures = false;
  std::optional<std::string> group;      // a group's root: only the keywords of that group

  friend bool operator==(const RowFilter&, const RowFilter&) = default;
};

struct RowOrder {
  std::optional<Column> column;  // nothing: the order keywords entered the library
  bool descending = false;

  friend bool operator==(const RowOrder&, const RowOrder&) = default;
};

// One row as the table shows it; every text is UTF-8.
struct ShownRow {
  std::int64_t id = 0;
  std::string keyword;    // the shown form
  std::string parent;     // empty for a seed or an imported keyword
  bool hasFigures = false;
  std::int64_t today = 0;  // the latest day's figures, when hasFigures
  std::int64_t total = 0;
  std::string day;        // 'YYYY-MM-DD' of those figures
  std::string firstSeen;  // 'YYYY-MM-DD HH:MM' in local time
};

struct RowCounts {
  std::uint64_t inLibrary = 0;  // keywords not hidden by a negative word
  std::uint64_t hidden = 0;     // keywords a negative word hides
  std::uint64_t shown = 0;      // rows that pass the filter
  bool loading = false;         // the index is still being read; the counts grow
};

class KeywordRows {
 public:
  // Starts reading the library at `file` on the table's thread. The file must
  // be a library (openLibrary has accepted it).
  KeywordRows(std::filesystem::path file, std::function<void()> notify);
  ~KeywordRows();
  KeywordRows(const KeywordRows&) = delete;
  KeywordRows& operator=(const KeywordRows&) = delete;

  void setFilter(RowFilter filter);
  void setOrder(RowOrder order);
  [[nodiscard]] const RowFilter& filter() const;
  [[nodiscard]] const RowOrder& order() const;

  // Reads what changed in the library since the last look: keywords filed by
  // a miner, negative words added or removed, keywords imported.
  void refresh();

  // Puts the newest finished result in use; true when the rows or counts
  // changed (the table then asks for its rows again).
  [[nodiscard]] bool takeResult();

  [[nodiscard]] RowCounts counts() const;

  // The row at `index` of the shown rows (0 <= index < counts().shown). The
  // reference points into a cache of rows read ahead: it holds until the
  // next call of row(), prepareRows() or takeResult(), so read what you need
  // from it at once, or copy it.
  [[nodiscard]] const ShownRow& row(std::uint64_t index);
  // The rows [first, last] are about to be drawn: read them in one go.
  void prepareRows(std::uint64_t first, std::uint64_t last);

  // The ids of the shown rows, in the table's order (for export and groups).
  [[nodiscard]] std::vector<std::int64_t> shownIds() const;
  // The row of the keyword `id` among the shown rows, or nothing when the
  // filter leaves it out: a selection follows its keyword through a sort.
  [[nodiscard]] std::optional<std::uint64_t> rowOf(std::int64_t id) const;

 private:
  class Worker;
  std::unique_ptr<Worker> m_worker;
};

}  // namespace quorvane::library_window
