/*
 * Assembles the report's data by gathering keywords and the summary from the database. It then
 * feeds each keyword into one root index and takes roots and groups from that index, so the
 * figures agree. It sets the title from the library's file name and stamps the day.
 */
#include "library/report/report_build.h"

#include <string>

#include "library/clock.h"
#include "library/report/report_gather.h"
#include "library/roots/root_index.h"

namespace quorvane::library {

std::optional<ReportData> buildReport(Database& database, const std::filesystem::path& libraryPath,
                                      const roots::RootSetup& setup, std::size_t minKeywords,
                                      const ReportProgress& progress,
                                      const std::vector<std::string>& excludedKeys) {
  ReportData data = gatherReport(database, excludedKeys);
  roots::RootIndex index(setup.segmenter, setup.stopRoots);
  for (std::size_t k = 0; k < data.keywords.size(); ++k) {
    const ReportKeyword& keyword = data.keywords[k];
    // Keywords never asked count as zero in both total and today.
    index.add(keyword.shown, keyword.total.value_or(0), keyword.today.value_or(0));
    // The check runs at k = 0, 4096, 8192 and so on, each after that keyword is added; a false
    // answer drops everything gathered.
    if (k % 4096 == 0 && progress && !progress(k, data.keywords.size())) return std::nullopt;
  }
  for (const roots::RootRow& row : roots::listRoots(index, minKeywords)) {
    // row.keywords is a size_t count, and ReportRoot stores it as int64.
    data.roots.push_back({std::string(row.root), static_cast<std::int64_t>(row.keywords), row.total});
  }
  for (const roots::Group& group : roots::groupKeywords(index, minKeywords)) {
    data.groups.push_back({std::string(group.name), static_cast<std::int64_t>(group.keywords.size()), group.total});
  }
  // The u8string's bytes are copied as they are, keeping the name as UTF-8.
  const std::u8string title = libraryPath.filename().u8string();
  data.title.assign(title.begin(), title.end());
  data.generated = localDay();
  return data;
}

}  // namespace quorvane::library
