/*
 * Tests RootIndex and the two views built on it. RootIndex cuts each keyword into root-shaped
 * words with the built-in dictionary, leaving out stop roots. listRoots ranks roots with their
 * keyword counts, volumes and an example keyword. groupKeywords puts every keyword into exactly
 * one group. The helpers below turn both results into text lines, so each expectation compares a
 * whole list, and one segmenter and one stop-root set are shared by every test.
 */
#include "library/roots/root_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/roots/dictionary_segmenter.h"
#include "library/roots/word_dictionary.h"

namespace quorvane::roots {
namespace {

// One keyword with its total and today volume, passed to add in that order.
struct Row {
  std::string keyword;
  std::int64_t total = 0;
  std::int64_t today = 0;
};

// Built on first use and then shared, so the built-in dictionary is loaded only once per run.
const Segmenter& segmenter() {
  static const DictionarySegmenter instance(WordDictionary::builtIn());
  return instance;
}

const StopRoots& stopRoots() {
  static const StopRoots instance = StopRoots::defaults();
  return instance;
}

// Rows are added in order, so keyword index k in these tests is row k.
RootIndex indexOf(const std::vector<Row>& rows) {
  RootIndex index(segmenter(), stopRoots());
  for (const Row& row : rows) index.add(row.keyword, row.total, row.today);
  return index;
}

// "root count total today example" per listed root.
std::vector<std::string> rootLines(const RootIndex& index, std::size_t minKeywords) {
  std::vector<std::string> lines;
  for (const RootRow& row : listRoots(index, minKeywords)) {
    // The example is stored as a keyword index and printed as that keyword's shown text.
    lines.push_back(std::string(row.root) + " " + std::to_string(row.keywords) + " " + std::to_string(row.total) + " " +
                    std::to_string(row.today) + " " + std::string(index.keyword(row.example)));
  }
  return lines;
}

// "name total: keyword|keyword|..." per group.
std::vector<std::string> groupLines(const RootIndex& index, std::size_t minKeywords) {
  std::vector<std::string> lines;
  for (const Group& group : groupKeywords(index, minKeywords)) {
    std::string line = std::string(group.name) + " " + std::to_string(group.total) + ":";
    for (const KeywordIndex k : group.keywords) {
      // The colon is the last character only before the first member, so no '|' goes in front of
      // it.
      if (line.back() != ':') line.push_back('|');
      line.append(index.keyword(k));
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(RootIndex, RootsAreRootShapedWordsOnceEachWithoutStopRoots) {
  // A repeated word gives one root. Full-width ＩＰＨＯＮＥ is matched as iphone15 in the roots. 的 and
  // 多少钱 give no roots at all.
  const RootIndex index = indexOf({
      {"手机 推荐 手机", 1, 0},
      {"小米手机怎么样", 2, 0},
      {"ＩＰＨＯＮＥ15 手机", 3, 0},
      {"的", 4, 0},
      {"多少钱", 5, 0},
  });
  ASSERT_EQ(index.keywordCount(), 5u);
  // rootsText joins a keyword's roots with blanks, in the order they first appear.
  EXPECT_EQ(index.rootsText(0), "手机 推荐");
  EXPECT_EQ(index.rootsText(1), "小米 手机");
  EXPECT_EQ(index.rootsText(2), "iphone15 手机");
  EXPECT_EQ(index.rootsText(3), "");
  EXPECT_EQ(index.rootsText(4), "");
  // The keyword is kept as shown.
  EXPECT_EQ(index.keyword(2), "ＩＰＨＯＮＥ15 手机");
  EXPECT_EQ(index.total(2), 3);
}

const std::vector<Row> kRootRows = {
    {"aa bb", 10, 1}, {"aa cc", 5, 2}, {"aa bb dd", 1, 0}, {"bb cc", 20, 4},
    {"cc ee", 0, 0},  {"xx yy", 7, 0},
};

TEST(ListRoots, CountsKeywordsAndVolumeAndSortsByCountVolumeThenText) {
  const RootIndex index = indexOf(kRootRows);
  // Worked: bb appears in "aa bb", "aa bb dd" and "bb cc", giving total 10+1+20=31 and today
  // 1+0+4=5. For cc the figures are 25 and 6, for aa 16 and 3. All three have count 3, so total
  // decides the order, and bb's example is "bb cc", its keyword with the largest total.
  EXPECT_EQ(rootLines(index, 3), (std::vector<std::string>{
                                     "bb 3 31 5 bb cc",
                                     "cc 3 25 6 bb cc",
                                     "aa 3 16 3 aa bb",
                                 }));
  EXPECT_EQ(rootLines(index, 1), (std::vector<std::string>{
                                     "bb 3 31 5 bb cc",
                                     "cc 3 25 6 bb cc",
                                     "aa 3 16 3 aa bb",
                                     "xx 1 7 0 xx yy",
                                     "yy 1 7 0 xx yy",
                                     "dd 1 1 0 aa bb dd",
                                     "ee 1 0 0 cc ee",
                                 }));
  // A minimum of zero lists the same roots as one, because every indexed root has at least one
  // keyword.
  EXPECT_EQ(rootLines(index, 0), rootLines(index, 1));
  EXPECT_TRUE(rootLines(index, 4).empty());
  EXPECT_TRUE(rootLines(indexOf({}), 1).empty());
}

TEST(ListRoots, ExampleIsTheBiggestKeywordThenTheShortest) {
  // Three keywords tie on total 5, and the two shortest of them tie on length too. "aa" alone is
  // shortest but has the smaller total, so volume is weighed before length.
  const RootIndex index = indexOf({{"aa bbb", 5, 0}, {"aa b", 5, 0}, {"aa c", 5, 0}, {"aa", 1, 0}});
  const std::vector<RootRow> rows = listRoots(index, 1);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().root, "aa");
  EXPECT_EQ(index.keyword(rows.front().example), "aa b");
}

const std::vector<Row> kGroupRows = {
    {"aa bb", 1, 1}, {"bb aa", 2, 0}, {"aa", 3, 0},    {"aa zz", 4, 0}, {"bb", 5, 0},
    {"cc", 6, 0},    {"cc dd", 7, 0}, {"dd cc", 7, 0}, {"zz yy", 8, 0}, {"怎么", 9, 0},
    {"的", 10, 0},
};

TEST(GroupKeywords, TakesTheRootWithMostUngroupedKeywordsRecountingAfterEachGroup) {
  // aa (4 keywords) goes first and takes two of bb's three; cc then has
  // three left to bb's one. zz, yy and dd are below the minimum; 怎么 is a
  // stop root and 的 no root at all.
  const RootIndex index = indexOf(kGroupRows);
  // Worked: aa's group totals 4+3+2+1=10, cc's 7+7+6=20, and the ungrouped keywords 10+9+8=27. In
  // these results members appear by falling total. bb forms a group with its one remaining
  // keyword, because its three keywords met the minimum before aa took two.
  EXPECT_EQ(groupLines(index, 3), (std::vector<std::string>{
                                      "aa 10:aa zz|aa|bb aa|aa bb",
                                      "cc 20:cc dd|dd cc|cc",
                                      "bb 5:bb",
                                      "(ungrouped) 27:的|怎么|zz yy",
                                  }));
  // A higher minimum leaves more keywords ungrouped; a lower one lets zz form
  // a group, which goes before bb: one keyword each, zz's volume is greater.
  EXPECT_EQ(groupLines(index, 5), (std::vector<std::string>{
                                      "(ungrouped) 62:的|怎么|zz yy|cc dd|dd cc|cc|bb|aa zz|aa|bb aa|aa bb",
                                  }));
  // Minimum 2: dd meets it, but cc has already taken both its keywords, so dd gets no group.
  EXPECT_EQ(groupLines(index, 2), (std::vector<std::string>{
                                      "aa 10:aa zz|aa|bb aa|aa bb",
                                      "cc 20:cc dd|dd cc|cc",
                                      "zz 8:zz yy",
                                      "bb 5:bb",
                                      "(ungrouped) 19:的|怎么",
                                  }));
}

TEST(GroupKeywords, BreaksTiesByVolumeThenByRootText) {
  // Every root has three keywords; nn's volume beats mm's, rr and ss tie
  // on volume too.
  const RootIndex index = indexOf({
      {"mm 1", 1, 0}, {"mm 2", 1, 0}, {"mm 3", 1, 0},
      {"nn 1", 2, 0}, {"nn 2", 2, 0}, {"nn 3", 0, 0},
      {"ss 1", 1, 0}, {"ss 2", 1, 0}, {"ss 3", 0, 0},
      {"rr 1", 1, 0}, {"rr 2", 0, 0}, {"rr 3", 1, 0},
  });
  // The digit roots collect every keyword between them, so no letter root has any keyword left for
  // a group.
  std::vector<std::string> names;
  for (const Group& group : groupKeywords(index, 3)) names.emplace_back(group.name);
  // The digits are roots as well, each in four keywords: they go first, and
  // their own tie (same count, same volume 5, 5 and 3) is settled likewise.
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3"}));

  // No roots are shared here. nn's total of 4 beats the 3 that mm, rr and ss each have, and that
  // three-way tie is settled by root text. The two-character roots such as a1 have one keyword
  // each and stay ungrouped.
  const RootIndex plain = indexOf({
      {"mm", 1, 0}, {"mm a1", 1, 0}, {"mm a2", 1, 0},
      {"nn", 2, 0}, {"nn b1", 2, 0}, {"nn b2", 0, 0},
      {"ss", 1, 0}, {"ss c1", 1, 0}, {"ss c2", 1, 0},
      {"rr", 1, 0}, {"rr d1", 1, 0}, {"rr d2", 1, 0},
  });
  names.clear();
  for (const Group& group : groupKeywords(plain, 3)) names.emplace_back(group.name);
  EXPECT_EQ(names, (std::vector<std::string>{"nn", "mm", "rr", "ss"}));
}

TEST(GroupKeywords, EveryKeywordInExactlyOneGroupAndTheSameResultInAnyOrder) {
  std::vector<Row> rows;
  const char* parts[] = {"手机", "耳机", "华为", "小米", "价格", "推荐", "蓝牙", "充电宝", "iphone15", "2026"};
  for (int i = 0; i < 400; ++i) {
    const int a = i % 10;
    const int b = (i / 10) % 10;
    const int c = (i * 7) % 10;
    // Worked for i=12: a=2, b=1 and c=84%10=4 give "华为耳机 价格 12", with total 444%11=4 and today 0.
    rows.push_back({std::string(parts[a]) + parts[b] + " " + parts[c] + " " + std::to_string(i), (i * 37) % 11, i % 3});
  }
  const RootIndex index = indexOf(rows);
  // This uses the default minimum, while the order check below passes 3.
  const std::vector<Group> groups = groupKeywords(index);
  std::vector<int> seen(index.keywordCount(), 0);
  std::int64_t total = 0;
  std::int64_t today = 0;
  for (const Group& group : groups) {
    std::int64_t groupTotal = 0;
    for (const KeywordIndex k : group.keywords) {
      // seen counts each keyword's appearances across all groups, the ungrouped group included, so
      // the check after the loop proves an exact partition.
      ++seen[k];
      groupTotal += index.total(k);
    }
    EXPECT_EQ(group.total, groupTotal);
    total += group.total;
    today += group.today;
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
  std::int64_t libraryTotal = 0;
  std::int64_t libraryToday = 0;
  for (const Row& row : rows) {
    libraryTotal += row.total;
    libraryToday += row.today;
  }
  EXPECT_EQ(total, libraryTotal);
  EXPECT_EQ(today, libraryToday);

  std::vector<Row> shuffled = rows;
  // The fixed seed makes a failure repeatable. Keyword indices differ after the shuffle, so the
  // lines are compared as text.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20260101));
  const RootIndex other = indexOf(shuffled);
  EXPECT_EQ(groupLines(other, 3), groupLines(index, 3));
  EXPECT_EQ(rootLines(other, 3), rootLines(index, 3));
}

}  // namespace
}  // namespace quorvane::roots
