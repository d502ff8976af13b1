#include "library/report/report_html.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <string>
#include <string_view>
#include <unordered_map>

#include "library/report/report_json.h"
#include "library/report/report_page.h"
#include "library/sqlite.h"

// The data goes in as one JSON document inside
// <script type="application/json">, which the page's code parses once.
// Rows are arrays rather than objects and every day is an index into one
// sorted list of days, so 100,000 keywords cost about 8 MB rather than 20:
//
//   {"v":1, "title":s, "generated":s,
//    "summary":{"keywords":n, "expanded":n, "withVolume":n, "firstDay":s,
//               "lastDay":s, "dayCount":n, "volume":n},
//    "days":[s...],
//    "roots":[[root, keywords, volume]...],
//    "groups":[[name, size, volume]...],
//    "kw":[[shown, parent, today, total, firstSeen, history?]...]}
//
// parent: the parent's row number when the parent is in the list, -1 for
// none, its text otherwise; today/total: null when the keyword was never
// asked; firstSeen: a day index, -1 when unknown; history, only with two or
// more days: [day, today, total, day, today, total, ...], oldest first.

namespace quorvane::library {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

void appendNumber(std::string& out, std::int64_t n) { out += std::to_string(n); }

void appendOptional(std::string& out, const std::optional<std::int64_t>& n) {
  if (n) {
    appendNumber(out, *n);
  } else {
    out += "null";
  }
}

class DayIndex {
 public:
  explicit DayIndex(const ReportData& data) {
    std::map<std::string_view, int> days;
    for (const auto& keyword : data.keywords) {
      if (!keyword.firstSeen.empty()) days.emplace(keyword.firstSeen, 0);
      if (keyword.history.size() < 2) continue;
      for (const auto& point : keyword.history) days.emplace(point.day, 0);
    }
    int next = 0;
    for (auto& [day, index] : days) {
      index = next++;
      m_sorted.push_back(day);
    }
    m_index.reserve(days.size());
    for (const auto& [day, index] : days) m_index.emplace(day, index);
  }
  [[nodiscard]] int of(std::string_view day) const {
    const auto found = m_index.find(day);
    return found == m_index.end() ? -1 : found->second;
  }
  [[nodiscard]] const std::vector<std::string_view>& sorted() const { return m_sorted; }

 private:
  std::vector<std::string_view> m_sorted;
  std::unordered_map<std::string_view, int> m_index;
};

void appendSummary(std::string& out, const ReportSummary& summary) {
  out += "{\"keywords\":";
  appendNumber(out, summary.keywords);
  out += ",\"expanded\":";
  appendNumber(out, summary.expanded);
  out += ",\"withVolume\":";
  appendNumber(out, summary.withVolume);
  out += ",\"firstDay\":";
  appendJsonString(out, summary.firstDay);
  out += ",\"lastDay\":";
  appendJsonString(out, summary.lastDay);
  out += ",\"dayCount\":";
  appendNumber(out, summary.dayCount);
  out += ",\"volume\":";
  appendNumber(out, summary.volume);
  out += '}';
}

template <typename Row>
void appendTriples(std::string& out, const std::vector<Row>& rows, auto name, auto first, auto second) {
  out += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    out += '[';
    appendJsonString(out, name(rows[i]));
    out += ',';
    appendNumber(out, first(rows[i]));
    out += ',';
    appendNumber(out, second(rows[i]));
    out += ']';
  }
  out += ']';
}

void appendKeyword(std::string& out, const ReportKeyword& keyword, const DayIndex& days,
                   const std::unordered_map<std::string_view, std::size_t>& rowOf) {
  out += '[';
  appendJsonString(out, keyword.shown);
  out += ',';
  if (keyword.parent.empty()) {
    out += "-1";
  } else if (const auto found = rowOf.find(keyword.parent); found != rowOf.end()) {
    out += std::to_string(found->second);
  } else {
    appendJsonString(out, keyword.parent);
  }
  out += ',';
  appendOptional(out, keyword.today);
  out += ',';
  appendOptional(out, keyword.total);
  out += ',';
  out += std::to_string(days.of(keyword.firstSeen));
  if (keyword.history.size() >= 2) {
    out += ",[";
    bool first = true;
    for (const auto& point : keyword.history) {
      if (!first) out += ',';
      first = false;
      out += std::to_string(days.of(point.day));
      out += ',';
      appendNumber(out, point.today);
      out += ',';
      appendNumber(out, point.total);
    }
    out += ']';
  }
  out += ']';
}

// The data as one JSON document (its shape is at the top of this file).
void writeData(const ReportData& data, std::ostream& out) {
  const DayIndex days(data);
  std::unordered_map<std::string_view, std::size_t> rowOf;
  rowOf.reserve(data.keywords.size());
  for (std::size_t i = 0; i < data.keywords.size(); ++i) rowOf.emplace(data.keywords[i].shown, i);

  std::string json;
  json.reserve(kFlushAt + 4096);
  json += "{\"v\":1,\"title\":";
  appendJsonString(json, data.title);
  json += ",\"generated\":";
  appendJsonString(json, data.generated);
  json += ",\"summary\":";
  appendSummary(json, data.summary);
  json += ",\"days\":[";
  for (std::size_t i = 0; i < days.sorted().size(); ++i) {
    if (i) json += ',';
    appendJsonString(json, days.sorted()[i]);
  }
  json += "],\"roots\":";
  appendTriples(
      json, data.roots, [](const ReportRoot& r) -> std::string_view { return r.root; },
      [](const ReportRoot& r) { return r.keywords; }, [](const ReportRoot& r) { return r.volume; });
  json += ",\"groups\":";
  appendTriples(
      json, data.groups, [](const ReportGroup& g) -> std::string_view { return g.name; },
      [](const ReportGroup& g) { return g.size; }, [](const ReportGroup& g) { return g.volume; });
  json += ",\"kw\":[";
  for (std::size_t i = 0; i < data.keywords.size(); ++i) {
    if (i) json += ",\n";
    appendKeyword(json, data.keywords[i], days, rowOf);
    if (json.size() >= kFlushAt) {
      out.write(json.data(), static_cast<std::streamsize>(json.size()));
      json.clear();
    }
  }
  json += "]}";
  out.write(json.data(), static_cast<std::streamsize>(json.size()));
}

}  // namespace

std::string_view languageTag(ReportLanguage language) {
  switch (language) {
    case ReportLanguage::Chinese: return "zh-CN";
    case ReportLanguage::English: return "en";
  }
  return "zh-CN";
}

void writeReport(const ReportData& data, std::ostream& out, ReportLanguage language) {
  // The page's file with each double-braced name replaced by what it stands
  // for; the inserted parts are not scanned again.
  std::string_view page = kReportPageHtml;
  while (!page.empty()) {
    const std::size_t open = page.find("{{");
    const std::size_t close = open == std::string_view::npos ? open : page.find("}}", open + 2);
    if (close == std::string_view::npos) {
      out << page;
      break;
    }
    out << page.substr(0, open);
    const std::string_view name = page.substr(open + 2, close - open - 2);
    if (name == "lang") {
      out << languageTag(language);
    } else if (name == "style") {
      out << kReportPageCss;
    } else if (name == "script") {
      out << kReportPageTexts << kReportPageScript;
    } else if (name == "data") {
      writeData(data, out);
    } else {
      out << page.substr(open, close + 2 - open);
    }
    page.remove_prefix(close + 2);
  }
  out.flush();
}

void writeReportFile(const ReportData& data, const std::filesystem::path& file, ReportLanguage language) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = file;
  temporary += ".new-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
               std::to_string(counter++);
  const auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    const std::u8string name = file.u8string();
    throw LibraryError("write", std::string(reinterpret_cast<const char*>(name.data()), name.size()), reason);
  };
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) fail(std::strerror(errno));
    writeReport(data, out, language);
    out.close();
    if (!out) fail(errno ? std::strerror(errno) : "the file could not be written whole");
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) fail(error.message());
}

}  // namespace quorvane::library
