// quorvane-library export at scale, as a timing program: the real program as
// a child process on libraries of 100,000 and 1,000,000 keywords, each with
// volume figures on two days and an answer row to its parent, built here
// through the filing a mining run's answers go through. For each size:
//
//   build                 keywords per second of building the library
//   file size per keyword the library's bytes over its keywords
//   export throughput     keywords of the library per second of a CSV export
//                         with 1,000 negative words and --min-total, by the
//                         wall time of the whole program (start-up included)
//                         and by its CPU time (user + system, from wait4: what
//                         a busy machine cannot inflate); a plain export
//                         beside it as the baseline, and the same export
//                         with the 1,000 words stored in the library
//                         (negative import) instead of --exclude-file; best
//                         of three runs
//   peak memory           the export's maximum resident size (wait4), CSV
//                         and XLSX
//
// Run a Release build:  build/release/bench/library/library_bench [folder]
// (the libraries, about 100 MB each at a million keywords, go to the folder,
// by default the system's temporary folder; they are removed at the end).

#include <unistd.h>

#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/library/program_runs.h"
#include "library/filing.h"
#include "library/library_file.h"
#include "library/sqlite.h"

namespace {

namespace fs = std::filesystem;
using quorvane::bench::RunFigures;
using quorvane::bench::secondsSince;
using quorvane::library::Database;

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

// Builds the library in a child process of its own (program_runs.h): the
// filing holds every keyword it filed, which would show as the export's.
double buildInChild(const fs::path& file, long keywords) {
  const auto start = std::chrono::steady_clock::now();
  quorvane::bench::inChildProcess([&] { buildLibrary(file, keywords); }, "building the library");
  return static_cast<double>(keywords) / quorvane::bench::secondsSince(start);
}

RunFigures bestOf(int runs, const std::vector<std::string>& arguments) {
  RunFigures best;
  for (int run = 0; run < runs; ++run) {
    const RunFigures figures = quorvane::bench::runLibraryProgram(arguments, true);
    if (run == 0 || figures.seconds < best.seconds) best.seconds = figures.seconds;
    if (run == 0 || figures.cpuSeconds < best.cpuSeconds) best.cpuSeconds = figures.cpuSeconds;
    if (figures.peakMiB > best.peakMiB) best.peakMiB = figures.peakMiB;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder =
      (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / ("quorvane-library-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  // A thousand negative words of two and three characters.
  const fs::path negative = folder / "negative.txt";
  {
    std::mt19937 random(1000);
    std::ofstream out(negative, std::ios::binary);
    for (int i = 0; i < 1000; ++i) out << randomWord(random, 2 + i % 2) << "\r\n";
  }

  std::printf("(goals: export at least 200,000 keywords/s; peak memory at most 100 MiB and flat)\n");
  std::printf("%-10s %11s %10s %14s %14s %14s %15s %8s %10s %10s\n", "keywords", "build kw/s", "B/keyword",
              "export kw/s", "export kw/CPUs", "plain kw/CPUs", "stored kw/CPUs", "written", "CSV peak", "XLSX peak");
  for (const long keywords : {100'000L, 1'000'000L}) {
    const fs::path file = folder / ("kw-" + std::to_string(keywords) + ".db");
    const double buildRate = buildInChild(file, keywords);
    const double bytesPerKeyword = static_cast<double>(fs::file_size(file)) / static_cast<double>(keywords);
    const std::string csv = (folder / "out.csv").string();
    const std::vector<std::string> filtered = {"export", file.string(), "-q", "--exclude-file", negative.string(),
                                               "--min-total", "50000", "-o", csv};
    const RunFigures withFilters = bestOf(3, filtered);
    const auto rowsWritten = [&csv] {
      std::size_t lines = 0;
      std::ifstream in(csv, std::ios::binary);
      for (std::string line; std::getline(in, line);) ++lines;
      return lines - 1;  // the header
    };
    const std::size_t written = rowsWritten();
    const RunFigures plain = bestOf(3, {"export", file.string(), "-q", "-o", csv});
    (void)bestOf(1, {"negative", "import", file.string(), negative.string()});
    const RunFigures stored = bestOf(3, {"export", file.string(), "-q", "--min-total", "50000", "-o", csv});
    if (rowsWritten() != written) std::printf("the stored words hid other keywords than --exclude-file\n");
    const RunFigures workbook = bestOf(1, {"export", file.string(), "-q", "-o", (folder / "out.xlsx").string()});
    const auto perSecond = [keywords](double time) { return static_cast<double>(keywords) / time; };
    std::printf("%-10ld %11.0f %10.1f %14.0f %14.0f %14.0f %15.0f %7.1f%% %6.1f MiB %6.1f MiB\n", keywords,
                buildRate, bytesPerKeyword, perSecond(withFilters.seconds), perSecond(withFilters.cpuSeconds),
                perSecond(plain.cpuSeconds), perSecond(stored.cpuSeconds), 100.0 * static_cast<double>(written) / static_cast<double>(keywords),
                std::max(withFilters.peakMiB, plain.peakMiB), workbook.peakMiB);
    std::fflush(stdout);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  }
  fs::remove_all(folder);
  return 0;
}
