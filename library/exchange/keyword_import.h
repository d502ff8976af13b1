#pragma once

// Adding keywords to a library by hand (import): each keyword not yet in the
// library (by its normalised text) is recorded with its text as shown and
// the present moment as first and last seen; one already there is left as it
// is. Writes go in transactions of many keywords: a stop or a failure keeps
// every batch committed before it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "library/sqlite.h"

namespace quorvane::library {

struct ImportCounts {
  std::uint64_t added = 0;  // new to the library
  std::uint64_t known = 0;  // already there (or earlier in the same import)
};

class KeywordImport {
 public:
  KeywordImport(Database& database, std::int64_t now);

  // A text that normalises to nothing is no keyword and is not counted.
  void add(std::string_view shown);
  // Commits what is pending.
  void commit();

  [[nodiscard]] const ImportCounts& counts() const { return m_counts; }
  // What the commits so far have put in the library.
  [[nodiscard]] const ImportCounts& committed() const { return m_committed; }

 private:
  Database& m_database;
  std::int64_t m_now;
  Statement m_insert;
  std::optional<Transaction> m_transaction;
  std::uint64_t m_pending = 0;
  ImportCounts m_counts;
  ImportCounts m_committed;
};

}  // namespace quorvane::library
