#pragma once

// What the keyword table reads from the library on its own thread: the rows
// (all of them at first, then those filed since), their latest figures, the
// parents, the negative words and the roots' word files.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/sqlite.h"
#include "library_window/row_index.h"

namespace quorvane::library_window {

class LibraryReader {
 public:
  explicit LibraryReader(library::Database& database);

  // Reads the rows the index does not hold yet (ids above its last), in one
  // read transaction, some at a time: beginLoad, loadSome until it gives
  // false, endLoad.
  void beginLoad(RowIndex& index);
  [[nodiscard]] bool loadSome(RowIndex& index, std::size_t rows);
  void endLoad();

  // The figures of the rows added lately: a miner files a keyword with an
  // answer and its figures moments later.
  void updateRecentFigures(RowIndex& index);

  // Each row's parent, for ordering by it. False when abandoned.
  [[nodiscard]] bool loadParents(RowIndex& index, const std::function<bool()>& abandoned);

  [[nodiscard]] std::vector<std::string> negativeWords();
  [[nodiscard]] std::int64_t negativeWordsVersion();
  [[nodiscard]] std::optional<std::string> setting(const std::string& name);

 private:
  library::Database& m_database;
  std::optional<library::ReadTransaction> m_reading;  // while a load runs; outlives its statements
  std::optional<library::Statement> m_keywords;
  std::optional<library::Statement> m_volumes;
  bool m_moreVolumes = false;
  // Where each load of new rows began, and when: rows this recent get their
  // figures read again.
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> m_recentLoads;
};

}  // namespace quorvane::library_window
