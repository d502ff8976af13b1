#include "bench/library/synthetic_library.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "bench/library/program_runs.h"
#include "library/filing.h"
#include "library/library_file.h"
#include "library/sqlite.h"

namespace quorvane::bench {
namespace {

namespace fs = std::filesystem;

// Two hundred common characters: keywords and negative words are drawn from
// them, so that a negative word is found in some keywords, as in real lists.
const std::vector<std::string>& characters() {
  static const std::vector<std::string> all = [] {
    const std::string text =
        "手机电脑相机耳机键盘鼠标显示器音箱路由充电宝平板表价格多少钱怎么样哪个好推荐品牌官网正品二手新款"
        "华为小米苹果三星联想戴尔惠普索尼佳能尼康北京上海广州深圳杭州南京成都武汉西安重庆天津苏州长沙郑州"
        "招聘兼职工资培训学校教程视频下载安装维修回收租赁批发代理加盟厂家图片大全排行榜评测对比参数配置"
        "游戏办公学生女生男生儿童老人便宜高端迷你无线蓝牙降噪防水快充续航屏幕内存硬盘显卡主板电源机箱散热"
        "贴膜保护壳支架数据线转换器适配器";
    std::vector<std::string> split;
    for (std::size_t i = 0; i + 3 <= text.size(); i += 3) split.push_back(text.substr(i, 3));
    return split;
  }();
  return all;
}

}  // namespace

std::string randomWord(std::mt19937& random, int length) {
  std::string word;
  for (int i = 0; i < length; ++i) word += characters()[random() % characters().size()];
  return word;
}

// Builds the library as miners would, breadth first: each keyword in turn
// gets an answer of a dozen new keywords until the library holds `keywords`,
// and every keyword gets figures on two days, all filed by the miners' own
// filing, many to a transaction.
void buildLibrary(const fs::path& file, long keywords) {
  using quorvane::library::Database;
  using quorvane::library::FetchedAnswer;
  using quorvane::library::FetchedVolumes;
  Database database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::CreateIfMissing, "write");
  quorvane::library::Filer filer(database);
  constexpr std::int64_t kFetchedAt = 1796083200;
  std::mt19937 random(13);
  long made = 0;
  // Unique by the number; four to eight characters before it.
  const auto newWord = [&] { return randomWord(random, 4 + static_cast<int>(random() % 5)) + std::to_string(made++); };
  const auto addVolumes = [&](const std::string& keyword) {
    const std::int64_t total = static_cast<std::int64_t>(random() % 100'000);
    filer.file(FetchedVolumes{keyword, kFetchedAt, "2026-12-10", total / 30, total});
    filer.file(FetchedVolumes{keyword, kFetchedAt, "2026-12-11", total / 30 + 1, total + 10});
  };
  std::deque<std::string> toExpand;
  database.execute("BEGIN IMMEDIATE");
  toExpand.push_back(newWord());
  addVolumes(toExpand.back());
  while (made < keywords && !toExpand.empty()) {
    std::string parent = std::move(toExpand.front());
    toExpand.pop_front();
    std::vector<std::string> words;
    for (int i = 0; i < 12 && made < keywords; ++i) words.push_back(newWord());
    filer.file(FetchedAnswer{std::move(parent), kFetchedAt, words});
    for (std::string& word : words) {
      addVolumes(word);
      toExpand.push_back(std::move(word));
    }
    if (made % 20'000 < 12) database.execute("COMMIT; BEGIN IMMEDIATE");
  }
  database.execute("COMMIT");
  database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

double buildInChild(const fs::path& file, long keywords) {
  const auto start = std::chrono::steady_clock::now();
  inChildProcess([&] { buildLibrary(file, keywords); }, "building the library");
  return static_cast<double>(keywords) / secondsSince(start);
}

}  // namespace quorvane::bench
