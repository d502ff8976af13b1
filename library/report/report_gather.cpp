#include "library/report/report_gather.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "library/negative_words.h"

namespace quorvane::library {
namespace {

// Every keyword in id order with its parent: the keyword whose answer gave it
// first (the answering keyword seen first, then the lower id), none for a
// seed or an imported keyword.
constexpr const char* kKeywordsSql = R"sql(
SELECT k.id, k.shown, k.first_seen, k.fetched_at IS NOT NULL,
       (SELECT p.shown FROM answer AS a JOIN keyword AS p ON p.id = a.parent
         WHERE a.child = k.id ORDER BY p.first_seen, p.id LIMIT 1),
       k.key
  FROM keyword AS k ORDER BY k.id)sql";

// In the table's own key order, so the two streams meet by keyword id.
constexpr const char* kVolumesSql = "SELECT keyword, day, today, total FROM volume ORDER BY keyword, day";

std::string localDayOf(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &time) != 0) return {};
#else
  if (localtime_r(&time, &local) == nullptr) return {};
#endif
  char day[48];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return day;
}

}  // namespace

ReportData gatherReport(Database& database, const std::vector<std::string>& excludedKeys) {
  ReportData data;
  ReportSummary& summary = data.summary;
  std::set<std::string> days;

  const ReadTransaction reading(database);
  Statement keywords = database.prepare(kKeywordsSql);
  Statement volumes = database.prepare(kVolumesSql);
  bool volumeRow = volumes.step();
  // Keywords holding a stored negative word are left out, figures and all,
  // as if they were not in the library; their volume rows are passed over
  // with the next keyword's.
  std::vector<std::string> hiddenKeys = negativeWordKeys(database);
  hiddenKeys.insert(hiddenKeys.end(), excludedKeys.begin(), excludedKeys.end());
  const text::NegativeWords hidden(hiddenKeys);

  while (keywords.step()) {
    const std::int64_t id = keywords.columnInteger(0);
    if (hidden.excludesKey(keywords.columnText(5))) continue;
    ReportKeyword keyword;
    keyword.shown = std::string(keywords.columnText(1));
    keyword.firstSeen = localDayOf(keywords.columnInteger(2));
    if (keywords.columnInteger(3) != 0) ++summary.expanded;
    if (!keywords.columnIsNull(4)) keyword.parent = std::string(keywords.columnText(4));

    // Figures of keywords that are not in the keyword table (a foreign key
    // the file did not enforce) belong to no row: skipped.
    while (volumeRow && volumes.columnInteger(0) < id) volumeRow = volumes.step();
    while (volumeRow && volumes.columnInteger(0) == id) {
      VolumePoint point{std::string(volumes.columnText(1)), volumes.columnInteger(2), volumes.columnInteger(3)};
      days.insert(point.day);
      keyword.history.push_back(std::move(point));
      volumeRow = volumes.step();
    }
    if (!keyword.history.empty()) {
      const VolumePoint& latest = keyword.history.back();
      keyword.today = latest.today;
      keyword.total = latest.total;
      ++summary.withVolume;
      summary.volume += latest.total;
    }
    if (keyword.history.size() < 2) keyword.history.clear();
    ++summary.keywords;
    data.keywords.push_back(std::move(keyword));
  }
  if (!days.empty()) {
    summary.firstDay = *days.begin();
    summary.lastDay = *days.rbegin();
    summary.dayCount = static_cast<std::int64_t>(days.size());
  }
  return data;
}

}  // namespace quorvane::library
