// roots, groups and report of quorvane-library on a library mined by the real
// quorvane-batch from a scripted keyword service on 127.0.0.1. The service
// gives each keyword the volume of its length in bytes (today) and a hundred
// times that (total), so the ties below are ties of length. Keywords hold
// blanks where a cut must not depend on the dictionary.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "tests/batch/miner_support.h"
#include "tests/library_exchange/csv_records.h"

namespace quorvane::batch {
namespace {

using namespace testing;
using library::testing::parseCsv;
using Records = std::vector<std::vector<std::string>>;

constexpr const char* kClock = "QUORVANE_TODAY=2026-01-01";

Finished runLibrary(const std::vector<std::string>& arguments, const TempFolder& folder) {
  return Child(QUORVANE_LIBRARY_PATH, arguments, folder, {{kClock}}).wait(std::chrono::seconds{120});
}

// The seed 手机 and its answer, mined with their volumes.
class MinedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    service.setWords("手机", {"手机 价格", "手机 华为", "华为 价格", "华为 mate60 pro", "价格 查询", "vivo x100",
                            "oppo x100", "zzzz", "什么 手机", "kiwi 1", "kiwi 2", "kiwi 3", "lime 4", "lime 5",
                            "lime 6", "华为手机壳", "0731", "=8+8"});
    const Finished mined =
        runBatch(service.arguments({"--library", library.string(), "--volumes", "-d", "1", "手机"}), folder,
                 {{kClock}});
    ASSERT_EQ(mined.exitCode, 0) << mined.err;
  }

  Records csvOf(const std::vector<std::string>& arguments) {
    const Finished done = runLibrary(arguments, folder);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    return parseCsv(done.out);
  }

  TempFolder folder;
  ScriptedService service;
  fs::path library = folder / "kw.db";
};

TEST_F(MinedLibrary, RootsAreCountedWithTheirVolumesAndSorted) {
  const Records roots = csvOf({"roots", library.string()});
  const Records expected = {
      {"root", "keywords", "total", "today", "example"},
      // 手机, 手机 价格, 手机 华为, 什么 手机 (什么 is a stop root), 华为手机壳
      {"手机", "5", "6000", "60", "华为手机壳"},
      {"华为", "4", "5800", "58", "华为 mate60 pro"},
      // Of equal totals, the first in byte order.
      {"价格", "3", "3900", "39", "价格 查询"},
      // Equal counts and volumes: by the root's text.
      {"kiwi", "3", "1800", "18", "kiwi 1"},
      {"lime", "3", "1800", "18", "lime 4"},
  };
  EXPECT_EQ(roots, expected);

  // x100 is in two keywords: listed from --min-keywords 2 on.
  const Records two = csvOf({"roots", library.string(), "--min-keywords", "2"});
  ASSERT_EQ(two.size(), expected.size() + 1);
  EXPECT_EQ(two.back(), (std::vector<std::string>{"x100", "2", "1800", "18", "oppo x100"}));
}

TEST_F(MinedLibrary, GroupsTakeEveryKeywordOnceGreedily) {
  const Records groups = csvOf({"groups", library.string()});
  const Records expected = {
      {"group", "keyword", "total", "today", "roots"},
      // The root with the most keywords first; in a group, by total, then text.
      {"手机", "华为手机壳", "1500", "15", "华为 手机"},
      {"手机", "什么 手机", "1300", "13", "手机"},
      {"手机", "手机 价格", "1300", "13", "手机 价格"},
      {"手机", "手机 华为", "1300", "13", "手机 华为"},
      {"手机", "手机", "600", "6", "手机"},
      // Three keywords left each: equal volumes, so by text.
      {"kiwi", "kiwi 1", "600", "6", "kiwi 1"},
      {"kiwi", "kiwi 2", "600", "6", "kiwi 2"},
      {"kiwi", "kiwi 3", "600", "6", "kiwi 3"},
      {"lime", "lime 4", "600", "6", "lime 4"},
      {"lime", "lime 5", "600", "6", "lime 5"},
      {"lime", "lime 6", "600", "6", "lime 6"},
      // 华为 and 价格 have two keywords left each: 华为's weigh more, though
      // 价格 comes first in text order.
      {"华为", "华为 mate60 pro", "1700", "17", "华为 mate60 pro"},
      {"华为", "华为 价格", "1300", "13", "华为 价格"},
      // 价格 is in three keywords, so its last one is grouped under it alone.
      {"价格", "价格 查询", "1300", "13", "价格 查询"},
      // Roots below three keywords: ungrouped, last.
      {"(ungrouped)", "oppo x100", "900", "9", "oppo x100"},
      {"(ungrouped)", "vivo x100", "900", "9", "vivo x100"},
      {"(ungrouped)", "0731", "400", "4", "0731"},
      {"(ungrouped)", "=8+8", "400", "4", "8"},
      {"(ungrouped)", "zzzz", "400", "4", "zzzz"},
  };
  EXPECT_EQ(groups, expected);

  // Sizes and volumes add up to the library's, whatever the minimum.
  for (const char* minimum : {"1", "2", "3", "50"}) {
    SCOPED_TRACE(minimum);
    const Records rows = csvOf({"groups", library.string(), "--min-keywords", minimum});
    ASSERT_FALSE(rows.empty());
    std::map<std::string, int> seen;
    long long total = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ++seen[rows[i][1]];
      total += std::stoll(rows[i][2]);
    }
    EXPECT_EQ(seen.size(), 19u);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& entry) { return entry.second == 1; }));
    EXPECT_EQ(total, 16900);
  }
}

TEST_F(MinedLibrary, WordsAndStopRootsComeFromTheUsersFiles) {
  writeFile(folder / "words.txt", "# brands and products\n手机壳\n");
  writeFile(folder / "stop.txt", "\xCA\xD6\xBB\xFA\r\n");  // 手机 in GBK, in place of the default list
  const Records groups = csvOf({"groups", library.string(), "--words", (folder / "words.txt").string(),
                                "--stop-roots", (folder / "stop.txt").string(), "--min-keywords", "1"});
  std::map<std::string, std::string> rootsOf;
  for (std::size_t i = 1; i < groups.size(); ++i) rootsOf[groups[i][1]] = groups[i][4];
  EXPECT_EQ(rootsOf["华为手机壳"], "华为 手机壳");
  EXPECT_EQ(rootsOf["什么 手机"], "什么");
  EXPECT_EQ(rootsOf["手机"], "");
  EXPECT_EQ(rootsOf["手机 价格"], "价格");

  writeFile(folder / "utf16.txt", std::string("\xFF\xFE" "a\0", 4));
  const Finished refused = runLibrary({"roots", library.string(), "--words", (folder / "utf16.txt").string()}, folder);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "quorvane-library: cannot read " + (folder / "utf16.txt").string() +
                             ": it is neither UTF-8 nor GBK text (UTF-16 or binary?)\n");
  EXPECT_EQ(refused.out, "");
}

TEST_F(MinedLibrary, GroupsWorkbookHasTextCellsAndTheSameRows) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 reads the workbook back";
  const fs::path workbook = folder / "groups.xlsx";
  const Finished done = runLibrary({"groups", library.string(), "-o", workbook.string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err, "quorvane-library: 19 keywords in 6 groups written to " + workbook.string() + ", 0.0 s\n");
  EXPECT_FALSE(fs::exists(folder / "groups.xlsx.part"));
  // Each cell as reference, kind and value; the header frozen and filtered.
  writeFile(folder / "read.py", R"py(
import sys, zipfile, xml.etree.ElementTree as ET
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
book = zipfile.ZipFile(sys.argv[1])
sheet = ET.fromstring(book.read('xl/worksheets/sheet1.xml'))
print('frozen', sheet.find('.//' + m + 'pane').get('ySplit'), 'filter', sheet.find(m + 'autoFilter').get('ref'))
for c in sheet.iter(m + 'c'):
    if c.find(m + 'f') is not None: kind, value = 'formula', ''
    elif c.get('t') == 'inlineStr': kind, value = 'text', ''.join(t.text or '' for t in c.iter(m + 't'))
    elif c.get('t') is None: kind, value = 'number', c.find(m + 'v').text
    else: kind, value = c.get('t'), ''
    print(c.get('r'), kind, value)
)py");
  const Finished read = Child("/usr/bin/env", {"python3", (folder / "read.py").string(), workbook.string()}, folder).wait();
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(read.out.find("frozen 1 filter A1:E20\n"), std::string::npos) << read.out;
  // Keywords that a spreadsheet would read as a number or a formula stay text.
  EXPECT_NE(read.out.find("\nB18 text 0731\n"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("\nB19 text =8+8\nC19 number 400\nD19 number 4\nE19 text 8\n"), std::string::npos)
      << read.out;
  EXPECT_EQ(read.out.find("formula"), std::string::npos);
  EXPECT_NE(read.out.find("\nA2 text 手机\nB2 text 华为手机壳\nC2 number 1500\n"), std::string::npos) << read.out;
}

// A JSON string of UTF-8 text.
std::string json(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

TEST_F(MinedLibrary, ReportShowsTheLibraryWithItsRootsAndGroups) {
  // A keyword holding markup, mined as a second seed.
  const std::string markup = "<script>window.__pwned=1</script>";
  ASSERT_EQ(runBatch(service.arguments({"--library", library.string(), "--volumes", "-d", "1", markup}), folder,
                     {{kClock}}).exitCode, 0);
  const fs::path page = folder / "report.html";
  const Finished done = runLibrary({"report", library.string(), "-o", page.string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err, "quorvane-library: 20 keywords, 5 roots and 6 groups written to " + page.string() + ", 0.0 s\n");
  // The same library gives the same page, byte for byte.
  const std::string first = readFile(page);
  ASSERT_EQ(runLibrary({"report", library.string(), "-o", (folder / "again.html").string()}, folder).exitCode, 0);
  EXPECT_EQ(readFile(folder / "again.html"), first);
  EXPECT_EQ(first.find("<script>window"), std::string::npos) << "the keyword's markup is escaped in the page";

  // What roots and groups give for the library is what the page must show.
  std::string expected = "{\"generated\":\"2026-01-01\",\"roots\":[";
  const Records roots = csvOf({"roots", library.string()});
  for (std::size_t i = 1; i < roots.size(); ++i) {
    if (i > 1) expected += ',';
    expected += '[';
    expected += json(roots[i][0]);
    expected += ',' + roots[i][1] + ',' + roots[i][2] + ']';
  }
  expected += "],\"groups\":[";
  std::vector<std::tuple<std::string, long long, long long>> groups;
  const Records rows = csvOf({"groups", library.string()});
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (groups.empty() || std::get<0>(groups.back()) != rows[i][0]) groups.emplace_back(rows[i][0], 0, 0);
    ++std::get<1>(groups.back());
    std::get<2>(groups.back()) += std::stoll(rows[i][2]);
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& [name, size, volume] = groups[i];
    if (i > 0) expected += ',';
    expected += '[';
    expected += json(name);
    expected += ',' + std::to_string(size) + ',' + std::to_string(volume) + ']';
  }
  expected += "]}";
  writeFile(folder / "expected.json", expected);

  // Chinese unless asked otherwise; --lang en gives the same page in English.
  const fs::path english = folder / "report-en.html";
  ASSERT_EQ(runLibrary({"report", library.string(), "--lang", "en", "-o", english.string()}, folder).exitCode, 0);
  EXPECT_NE(first.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_NE(readFile(english).find("<html lang=\"en\">"), std::string::npos);
  const Finished badLanguage = runLibrary({"report", library.string(), "--lang", "fr", "-o", english.string()}, folder);
  EXPECT_EQ(badLanguage.exitCode, 1);
  EXPECT_NE(badLanguage.err.find("--lang"), std::string::npos) << badLanguage.err;

  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 drives the browser";
  for (const auto& [language, shown] : {std::pair{"zh", page}, std::pair{"en", english}}) {
    SCOPED_TRACE(language);
    const Finished browser =
        Child("/usr/bin/env",
              {"python3", QUORVANE_BROWSER_TEST, "--program-report", shown.string(), library.string(),
               (folder / "expected.json").string(), language},
              folder, {{"http_proxy=", "https_proxy=", "all_proxy=", "no_proxy=*"}})
            .wait(std::chrono::seconds{120});
    if (browser.exitCode == 77) GTEST_SKIP() << browser.out;
    EXPECT_EQ(browser.exitCode, 0) << browser.out << browser.err;
  }
}

TEST(RootsProgram, FilesThatAreNoLibraryAreRefusedAndStayByteForByte) {
  TempFolder folder;
  writeFile(folder / "text.db", "this is a text file, not a database\n");
  writeFile(folder / "empty.db", "");
  const fs::path missing = folder / "missing.db";
  for (const fs::path& file : {folder / "text.db", folder / "empty.db", missing}) {
    const std::string before = fs::exists(file) ? readFile(file) : "";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"roots", file.string()}, {"groups", file.string(), "-o", (folder / "g.xlsx").string()},
          {"report", file.string(), "-o", (folder / "r.html").string()}}) {
      SCOPED_TRACE(file.filename().string() + " " + arguments[0]);
      const Finished done = runLibrary(arguments, folder);
      EXPECT_EQ(done.exitCode, 1);
      EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
      EXPECT_NE(done.err.find(file.string()), std::string::npos) << done.err;
      EXPECT_EQ(done.out, "");
      if (file == missing) {
        EXPECT_FALSE(fs::exists(file));
      } else {
        EXPECT_EQ(readFile(file), before);
      }
    }
  }
  // Nothing written beside them: no output, no leftover partial file.
  std::vector<std::string> names = fileNames(folder.path());
  std::erase_if(names, [](const std::string& name) { return name.starts_with("std"); });
  EXPECT_EQ(names, (std::vector<std::string>{"empty.db", "text.db"}));
}

}  // namespace
}  // namespace quorvane::batch
