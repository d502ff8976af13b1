// Writes a report over a synthetic library of keywords built from
// real-looking parts (brand, model, product, modifiers), with parents,
// volume figures over two weeks for most of them and a history for many,
// the roots counted from the parts and one group per product. It prints how
// long writing took and how large the page is.
//
//   synthetic_report [--keywords N] [--out FILE]     (default 100000, report.html)
//   synthetic_report --library LIBRARY.db [--out FILE]
//
// With --library the report is gathered from that library file instead, and
// the gathering is timed too.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/library_file.h"
#include "library/report/report_gather.h"
#include "library/report/report_html.h"

namespace {

using namespace quorvane::library;

// Seeds are every brand with every product, 12 × 14 = 168 of them, and a long-tail keyword always
// starts with one of these brands.
constexpr const char* kBrands[] = {"华为", "小米", "苹果", "荣耀", "OPPO", "vivo", "三星", "一加", "红米", "魅族", "联想", "realme"};
// Three of the twelve entries are empty, so about a quarter of the long-tail keywords carry no
// model.
constexpr const char* kModels[] = {"", "", "", "mate60", "p70", "14pro", "iphone15", "k70", "x100", "nova12", "note13", "2026款"};
constexpr const char* kProducts[] = {"手机壳", "钢化膜", "充电器", "蓝牙耳机", "数据线", "平板", "智能手表", "笔记本",
                                     "路由器", "充电宝", "音箱", "键盘", "鼠标", "支架"};
// Three draws are made per keyword and the two empty entries add nothing, so a keyword gets zero
// to three modifiers, and the same one can come twice.
constexpr const char* kModifiers[] = {"", "", "价格", "多少钱", "哪个好", "怎么样", "推荐", "官网", "评测", "正品", "防摔",
                                      "透明", "磁吸", "女款", "便宜", "旗舰店", "排行榜", "图片", "套装", "原装", "快充", "二手"};

// A fixed sequence, so that every run writes the same bytes.
struct Random {
  // A xorshift generator keeps a zero state at zero, so the state must start nonzero.
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  template <std::size_t N>
  const char* pick(const char* const (&items)[N]) { return items[next() % N]; }
  // Always in [0, 0.999999] in steps of 1e-6, so it never reaches 1.
  double unit() { return static_cast<double>(next() % 1000000) / 1e6; }
};

// n counts from zero, so n = 13 gives the 14th day. The day is zero-padded so that the strings
// compare in day order for the min and max taken in synthesise.
std::string dayOf(int n) {
  char day[16];
  std::snprintf(day, sizeof day, "2026-11-%02d", n + 1);
  return day;
}

// Keywords that repeat an earlier text are dropped, so fewer than `count` come back if 50 × count
// attempts run out first. Zero gives an empty library.
ReportData synthesise(std::size_t count) {
  constexpr int kDays = 14;
  Random random;
  ReportData data;
  data.title = "手机配件.db";
  data.generated = "2026-11-14";
  // `seen` holds the texts already kept, `roots` maps each part to its keyword count and volume,
  // and `groups` does the same per product.
  std::unordered_set<std::string> seen;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> roots;  // root -> keywords, volume
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> groups;
  std::unordered_set<std::string> days;

  // Seeds first (brand + product), then their long tails.
  std::vector<std::string> seeds;
  for (const char* brand : kBrands) {
    for (const char* product : kProducts) seeds.push_back(std::string(brand) + product);
  }
  std::size_t attempts = 0;
  while (data.keywords.size() < count && attempts < count * 50) {
    ++attempts;
    // The seeds are all distinct and come first, so keyword i is a seed exactly while i < 168.
    const bool seed = data.keywords.size() < seeds.size();
    std::vector<std::string> parts;
    std::string text;
    std::string product;
    if (seed) {
      const std::size_t i = data.keywords.size();
      // Keyword i takes brand i / 14 and product i % 14, for example i = 15 gives the second brand
      // with the second product.
      parts = {kBrands[i / std::size(kProducts)], kProducts[i % std::size(kProducts)]};
      product = parts[1];
    } else {
      parts.push_back(random.pick(kBrands));
      if (const std::string model = random.pick(kModels); !model.empty()) parts.push_back(model);
      product = random.pick(kProducts);
      parts.push_back(product);
      for (int m = 0; m < 3; ++m) {
        if (const std::string modifier = random.pick(kModifiers); !modifier.empty()) parts.push_back(modifier);
      }
    }
    // Latin and digit parts stand apart from the words around them, as people type them.
    const auto latin = [](const std::string& part) { return static_cast<unsigned char>(part[0]) < 0x80; };
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (p && (latin(parts[p]) || latin(parts[p - 1]))) text += ' ';
      text += parts[p];
    }
    // A repeated text still uses up an attempt and the random draws made for it.
    if (!seen.insert(text).second) continue;

    ReportKeyword keyword;
    keyword.shown = text;
    if (!seed) keyword.parent = std::string(parts[0]) + product;
    const int firstDay = seed ? 0 : static_cast<int>(random.next() % kDays);
    keyword.firstSeen = dayOf(firstDay);
    // About 90% of keywords get volume figures, and the rest keep `today` and `total` unset.
    if (random.unit() < 0.9) {
      // Volumes spread over orders of magnitude, as search volumes are.
      const double scale = std::pow(10.0, 1.0 + 4.0 * random.unit() * random.unit()) * (seed ? 20 : 1);
      auto total = static_cast<std::int64_t>(scale);
      const bool history = random.unit() < 0.45;
      // Without a history the series covers only the last one or two of the 14 days.
      const int from = history ? firstDay : kDays - 1 - static_cast<int>(random.next() % 2);
      for (int d = from; d < kDays; ++d) {
        // The first day is never skipped, so `history` is never empty and back() below is valid.
        if (history && d != from && random.unit() < 0.3) continue;
        total += static_cast<std::int64_t>(scale * 0.02 * random.unit());
        // `total` only grows from day to day, and `today` is a sixtieth of it with a floor of 1.
        keyword.history.push_back({dayOf(d), std::max<std::int64_t>(1, total / 60), total});
        days.insert(dayOf(d));
      }
      keyword.today = keyword.history.back().today;
      keyword.total = keyword.history.back().total;
      // A single-day series is cleared after its figures were read, so only series of two or more
      // days count as a history in main.
      if (keyword.history.size() < 2) keyword.history.clear();
      data.summary.withVolume += 1;
      data.summary.volume += *keyword.total;
    }
    // Every part, model and modifiers included, counts as a root. A modifier drawn twice counts
    // twice for the same keyword.
    for (const auto& part : parts) {
      auto& root = roots[part];
      root.first += 1;
      root.second += keyword.total.value_or(0);
    }
    auto& group = groups[product];
    group.first += 1;
    group.second += keyword.total.value_or(0);
    // Every seed counts as expanded, plus about a fifth of the rest.
    if (seed || random.unit() < 0.2) data.summary.expanded += 1;
    data.keywords.push_back(std::move(keyword));
  }
  data.summary.keywords = static_cast<std::int64_t>(data.keywords.size());
  data.summary.dayCount = static_cast<std::int64_t>(days.size());
  if (!days.empty()) {
    data.summary.firstDay = *std::min_element(days.begin(), days.end());
    data.summary.lastDay = *std::max_element(days.begin(), days.end());
  }
  for (const auto& [root, figures] : roots) data.roots.push_back({root, figures.first, figures.second});
  // Roots are ranked by keyword count, then volume, then name, and only the first 25 are kept.
  std::sort(data.roots.begin(), data.roots.end(), [](const ReportRoot& a, const ReportRoot& b) {
    return a.keywords != b.keywords ? a.keywords > b.keywords : a.volume != b.volume ? a.volume > b.volume : a.root < b.root;
  });
  data.roots.resize(std::min<std::size_t>(data.roots.size(), 25));
  for (const auto& [name, figures] : groups) data.groups.push_back({name, figures.first, figures.second});
  std::sort(data.groups.begin(), data.groups.end(),
            [](const ReportGroup& a, const ReportGroup& b) { return a.size != b.size ? a.size > b.size : a.name < b.name; });
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 100000;
  std::filesystem::path out = "report.html";
  std::filesystem::path library;
  // Options are read in pairs, so a trailing option without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--keywords") {
      count = std::stoul(argv[i + 1]);
    } else if (option == "--library") {
      library = argv[i + 1];
    } else if (option == "--out") {
      out = argv[i + 1];
    } else {
      std::cerr << "usage: synthetic_report [--keywords N] [--out FILE]\n";
      return 2;
    }
  }
  ReportData data;
  // --keywords has no effect once --library is given.
  if (library.empty()) {
    data = synthesise(count);
  } else {
    const auto start = std::chrono::steady_clock::now();
    try {
      Database database = openLibrary(library, OpenMode::ReadOnly, "report");
      data = gatherReport(database);
    } catch (const LibraryError& error) {
      std::cerr << "synthetic_report: " << error.what() << '\n';
      return 1;
    }
    std::printf("gathered from %s in %.0f ms\n", library.string().c_str(),
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The time covers opening, writing and closing the file.
  const auto start = std::chrono::steady_clock::now();
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  writeReport(data, file, ReportLanguage::Chinese);
  file.close();
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The stream is checked after close(), so an error raised while flushing counts as a failure to
  // write.
  if (!file) {
    std::cerr << "synthetic_report: cannot write " << out << '\n';
    return 1;
  }
  std::size_t withHistory = 0;
  for (const auto& keyword : data.keywords) withHistory += keyword.history.empty() ? 0 : 1;
  std::printf("keywords %zu (with history %zu), report %.2f MB, written in %.0f ms\n", data.keywords.size(),
              withHistory, static_cast<double>(std::filesystem::file_size(out)) / 1e6, elapsed);
  return 0;
}
