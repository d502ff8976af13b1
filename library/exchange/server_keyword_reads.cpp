/*
 * Answers keyword lookups from a PostgreSQL library with parameterised queries, mapping result
 * columns into the same KeywordRecord and DayFigures the file library gives.
 */
#include "library/exchange/server_keyword_reads.h"

namespace quorvane::library {

std::optional<KeywordRecord> findServerKeyword(postgres::Connection& server, std::string_view key) {
  constexpr std::string_view kSelectKeyword =
      "SELECT id, shown, first_seen, last_seen FROM quorvane.keyword WHERE key = $1";
  // The key is bound as bytes, so it is compared exactly as stored.
  const postgres::Result found = server.query(kSelectKeyword, postgres::Parameters().bytes(key));
  // Only row 0 is read.
  if (found.rows() == 0) return std::nullopt;
  return KeywordRecord{found.integer(0, 0), std::string(found.value(0, 1)), found.integer(0, 2), found.integer(0, 3)};
}

void forEachServerDay(postgres::Connection& server, std::int64_t keywordId,
                      const std::function<void(const DayFigures&)>& onDay) {
  // Days byte by byte, as a file orders them, whatever the collation.
  const postgres::Result days = server.query(
      "SELECT day, today, total FROM quorvane.volume WHERE keyword = $1 ORDER BY day COLLATE \"C\"",
      postgres::Parameters().integer(keywordId));
  // DayFigures holds the day as a string_view, so a callback that keeps it must copy it.
  for (int row = 0; row < days.rows(); ++row) onDay({days.value(row, 0), days.integer(row, 1), days.integer(row, 2)});
}

std::int64_t serverKeywordCount(postgres::Connection& server) {
  // count(*) always returns one row, read at (0, 0).
  return server.query("SELECT count(*) FROM quorvane.keyword").integer(0, 0);
}

}  // namespace quorvane::library
