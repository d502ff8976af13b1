/*
 * Gathers the figures that `stats` reports for a library on a server: keyword and expanded counts,
 * volume keywords and days, negative words, and how many keywords those words hide. The size
 * function separately sums what the schema's tables take. The hidden count loads the negative
 * words, then streams every keyword key through a cursor in batches and matches each one in the
 * program.
 */
#include "library/server_library_stats.h"

#include <string>
#include <vector>

#include "text/keyword_key.h"

namespace quorvane::library {

LibraryStats serverLibraryStats(ServerLibrary& library) {
  postgres::Connection& server = library.connection;
  LibraryStats stats;
  // One snapshot for every count, while miners may be writing.
  const postgres::ReadTransaction reading(server);
  // count(fetched_at) skips NULLs, so expanded counts only keywords whose answer was fetched.
  const postgres::Result keywords = server.query("SELECT count(*), count(fetched_at) FROM quorvane.keyword");
  stats.keywords = keywords.integer(0, 0);
  stats.expanded = keywords.integer(0, 1);
  stats.withVolumes = server.query("SELECT count(DISTINCT keyword) FROM quorvane.volume").integer(0, 0);
  const postgres::Result days = server.query("SELECT count(DISTINCT day), min(day), max(day) FROM quorvane.volume");
  stats.days = days.integer(0, 0);
  // With no volume rows, min and max are NULL, and firstDay and lastDay keep their defaults.
  if (!days.isNull(0, 1)) {
    stats.firstDay = days.value(0, 1);
    stats.lastDay = days.value(0, 2);
  }
  const postgres::Result words = server.query("SELECT key FROM quorvane.negative_word ORDER BY id");
  std::vector<std::string> negative;
  for (int row = 0; row < words.rows(); ++row) negative.emplace_back(words.value(row, 0));
  stats.negativeWords = static_cast<std::int64_t>(negative.size());
  if (!negative.empty()) {
    // Matched here as a file's are, key by key, a batch per round trip: the
    // server has no matcher of normalised keys.
    const text::NegativeWords matcher(negative);
    // A cursor without WITH HOLD lives only inside a transaction, so this needs `reading` to be
    // open.
    server.execute("DECLARE stats_keys NO SCROLL CURSOR FOR SELECT key FROM quorvane.keyword");
    for (;;) {
      const postgres::Result keys = server.query("FETCH 50000 FROM stats_keys");
      // An empty batch means every key has been read.
      if (keys.rows() == 0) break;
      for (int row = 0; row < keys.rows(); ++row) stats.hidden += matcher.excludesKey(keys.value(row, 0)) ? 1 : 0;
    }
    server.execute("CLOSE stats_keys");
  }
  return stats;
}

// Only ordinary and partitioned tables are summed; pg_total_relation_size adds their indexes.
// coalesce gives 0 when the schema has no tables.
std::int64_t serverLibraryBytes(ServerLibrary& library) {
  return library.connection
      .query("SELECT coalesce(sum(pg_catalog.pg_total_relation_size(c.oid)), 0)::bigint "
             "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
             "WHERE n.nspname = 'quorvane' AND c.relkind IN ('r', 'p')")
      .integer(0, 0);
}

}  // namespace quorvane::library
