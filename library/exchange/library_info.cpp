/*
 * Reads a library for display: one keyword by its normalised key, that keyword's volume figures
 * day by day, and counts over the whole library. libraryStats takes all its counts inside one read
 * transaction so they agree with each other, and counts hidden keywords by matching every stored
 * key against the stored negative words.
 */
#include "library/exchange/library_info.h"

#include <string>
#include <vector>

#include "text/keyword_key.h"
#include "library/negative_words.h"

namespace quorvane::library {
namespace {

constexpr std::string_view kSelectKeyword =
    "SELECT id, shown, first_seen, last_seen FROM keyword WHERE key = ?1";
constexpr std::string_view kSelectDays =
    "SELECT day, today, total FROM volume WHERE keyword = ?1 ORDER BY day";
// count(fetched_at) counts only rows whose fetched_at is not NULL; libraryStats reports that as
// expanded.
constexpr std::string_view kCountKeywords = "SELECT count(*), count(fetched_at) FROM keyword";
constexpr std::string_view kCountWithVolumes = "SELECT count(DISTINCT keyword) FROM volume";
// On an empty volume table the count is 0 while min and max are NULL.
constexpr std::string_view kCountDays = "SELECT count(DISTINCT day), min(day), max(day) FROM volume";

}  // namespace

std::optional<KeywordRecord> findKeyword(Database& database, std::string_view key) {
  Statement statement = database.prepare(kSelectKeyword);
  statement.bind(1, key);
  if (!statement.step()) return std::nullopt;
  return KeywordRecord{statement.columnInteger(0), std::string(statement.columnText(1)), statement.columnInteger(2),
                       statement.columnInteger(3)};
}

void forEachDay(Database& database, std::int64_t keywordId, const std::function<void(const DayFigures&)>& onDay) {
  Statement statement = database.prepare(kSelectDays);
  statement.bind(1, keywordId);
  while (statement.step()) {
    // Days reach onDay in ascending order of day.
    onDay(DayFigures{statement.columnText(0), statement.columnInteger(1), statement.columnInteger(2)});
  }
}

LibraryStats libraryStats(Database& database) {
  LibraryStats stats;
  // One snapshot for the three counts, while a miner may be writing.
  const ReadTransaction reading(database);
  Statement keywords = database.prepare(kCountKeywords);
  if (keywords.step()) {
    stats.keywords = keywords.columnInteger(0);
    stats.expanded = keywords.columnInteger(1);
  }
  Statement withVolumes = database.prepare(kCountWithVolumes);
  if (withVolumes.step()) stats.withVolumes = withVolumes.columnInteger(0);
  Statement days = database.prepare(kCountDays);
  if (days.step()) {
    stats.days = days.columnInteger(0);
    // Checked so that an empty volume table leaves firstDay and lastDay as initialised.
    if (!days.columnIsNull(1)) {
      stats.firstDay = days.columnText(1);
      stats.lastDay = days.columnText(2);
    }
  }
  const std::vector<std::string> negative = negativeWordKeys(database);
  stats.negativeWords = static_cast<std::int64_t>(negative.size());
  // With no negative words nothing can be hidden, so the scan of every key is skipped and hidden
  // is left as initialised.
  if (!negative.empty()) {
    const text::NegativeWords matcher(negative);
    Statement keys = database.prepare("SELECT key FROM keyword");
    while (keys.step()) stats.hidden += matcher.excludesKey(keys.columnText(0)) ? 1 : 0;
  }
  return stats;
}

}  // namespace quorvane::library
