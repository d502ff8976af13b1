#pragma once

// What the HTML report shows, gathered before the page is written: the
// library's figures, its top roots, its groups and every keyword with its
// latest volume figures and, when it has figures on two or more days, their
// history. Texts are the library's bytes as they are; the page writer makes
// them valid UTF-8 and escapes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::library {

struct ReportSummary {
  std::int64_t keywords = 0;    // rows of the library
  std::int64_t expanded = 0;    // keywords whose recommended words were fetched
  std::int64_t withVolume = 0;  // keywords with volume figures on any day
  std::string firstDay;         // first and last day with figures, 'YYYY-MM-DD'; empty: none
  std::string lastDay;
  std::int64_t dayCount = 0;    // distinct days with figures
  std::int64_t volume = 0;      // sum of every keyword's latest total
};

struct ReportRoot {
  std::string root;
  std::int64_t keywords = 0;  // keywords that contain the root
  std::int64_t volume = 0;    // their latest totals, summed
};

struct ReportGroup {
  std::string name;
  std::int64_t size = 0;
  std::int64_t volume = 0;
};

struct VolumePoint {
  std::string day;  // 'YYYY-MM-DD'
  std::int64_t today = 0;
  std::int64_t total = 0;
};

struct ReportKeyword {
  std::string shown;
  std::string parent;  // the shown text of the keyword whose answer gave it; empty for seeds
  std::optional<std::int64_t> today;  // latest figures; none when never asked
  std::optional<std::int64_t> total;
  std::string firstSeen;  // local day 'YYYY-MM-DD'
  std::vector<VolumePoint> history;  // oldest first; only when two or more days
};

struct ReportData {
  std::string title;      // the library's file name, shown in the heading
  std::string generated;  // when the report was made, as the caller writes it
  ReportSummary summary;
  std::vector<ReportRoot> roots;    // in the order the chart shows them
  std::vector<ReportGroup> groups;  // in the order the page lists them first
  std::vector<ReportKeyword> keywords;
};

}  // namespace quorvane::library
