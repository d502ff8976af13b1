// quorvane-library as its users run it: the real program as a child process
// on real files in a temporary folder, with the sqlite3 command-line program
// and Python's zipfile and XML parser as independent readers of what it
// writes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "library/clock.h"
#include "library/sqlite.h"
#include "tests/library_exchange/csv_records.h"
#include "tests/library_exchange/library_builder.h"
#include "tests/support/temp_files.h"

// Runs the quorvane-library program as a child process, and its window program's help where that
// is built. Each run works on libraries built in a temporary folder and checks exit codes,
// standard output, standard error and the files written. run() spawns any program with standard
// input from /dev/null and both output streams caught in files in the folder, and library() puts
// the program's path in front of the arguments. LibraryBuilder writes the libraries the program
// reads, while the sqlite3 program or a Python script reads back what it writes, so checks do not
// go through the program's own reader. Tests that need sqlite3 or python3 skip when that program
// is not found.
extern char** environ;

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;
using testing::parseCsv;
using ::quorvane::testing::readFile;
using ::quorvane::testing::TempFolder;
using ::quorvane::testing::writeFile;

// Outcome of one child process. exitCode is the child's exit status, or 128 plus the signal number
// when a signal ended it, and stays -1 when the spawn itself failed; out and err hold what the
// child wrote to standard output and standard error.
struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end, its output and errors caught in files.
Finished run(const std::vector<std::string>& argv, const TempFolder& folder,
             const std::vector<std::string>& environment = {}) {
  // Both capture files sit in the caller's folder under fixed names and are truncated on open, so
  // each run replaces the previous run's output; they are read back only after the child has been
  // waited for.
  const fs::path outPath = folder / "stdout";
  const fs::path errPath = folder / "stderr";
  // A copy, because posix_spawnp needs non-const char pointers; argvPointers points into this
  // copy, so it must stay alive until the spawn, and it ends with the null pointer the exec family
  // requires.
  std::vector<std::string> arguments = argv;
  std::vector<char*> argvPointers;
  for (std::string& a : arguments) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  // The parent's environment but what the test sets itself, and the test's own.
  std::vector<std::string> env;
  // Each parent entry is dropped when it begins with the name-and-equals prefix of an entry the
  // test passes. Passing "LANG=en_US.UTF-8" drops the parent's LANG, so the child sees only the
  // test's value.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool setByTest = false;
    // The prefix keeps its '=', so a test's "LANG=" does not also drop "LANGUAGE=". A test entry
    // with no '=' gives find() npos, npos + 1 wraps to 0, and the resulting empty prefix matches
    // every parent entry.
    for (const std::string& own : environment) setByTest = setByTest || entry.starts_with(own.substr(0, own.find('=') + 1));
    if (!setByTest) env.emplace_back(*e);
  }
  // The test's own entries follow the filtered parent ones, and envPointers replaces the child's
  // whole environment.
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envPointers;
  for (std::string& e : env) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a child that reads input sees end of file at once. The two
  // output files are created with mode 0600 and truncated.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  Finished finished;
  // posix_spawnp searches PATH when argv[0] has no slash, which is how "sqlite3" and "python3" are
  // found by name; spawn attributes are left at their defaults.
  if (posix_spawnp(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // waitpid blocks until the child ends. A child killed by signal 9 is reported as 137, as
    // shells report it.
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  finished.out = readFile(outPath);
  finished.err = readFile(errPath);
  return finished;
}

// Takes arguments by value, so inserting the QUORVANE_LIBRARY_PATH macro's path at the front
// leaves the caller's vector untouched.
Finished library(std::vector<std::string> arguments, const TempFolder& folder,
                 const std::vector<std::string>& environment = {}) {
  arguments.insert(arguments.begin(), QUORVANE_LIBRARY_PATH);
  return run(arguments, folder, environment);
}

// std::system returns 0 only when `command -v` found the name, with its output discarded. name is
// pasted into a shell command unquoted, so it must be a plain program name.
bool haveProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Keywords that a spreadsheet or XML would bend: formulas, numbers, dates,
// quotes, line ends, control characters, bad UTF-8, characters outside GBK.
const std::vector<std::string>& awkwardKeywords() {
  // A function-local static built once on first use. Tests index it by position, so the order
  // matters: in the workbook test the first entry becomes the parent of all the others. There are
  // 21 entries. The NUL entry is built with an explicit length of 8, because a plain literal would
  // end at the zero byte.
  static const std::vector<std::string> keywords = {
      "=1+1", "007", "1/2", "0731", "12306", "3/15", "-5", "+86 手机", "a,b", "say \"hi\"", "line\r\nend",
      "lone\rcr", "lone\nlf", "tab\there", std::string("nul\0byte", 8), "bell\x07", "bad\xFF\xFEutf8",
      "_x0041_", "𠀀 outside GBK", " leading and trailing ", "<tag>&amp;"};
  return keywords;
}

TEST(LibraryProgram, AwkwardKeywordsSurviveTheCsvExportByteForByte) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  {
    testing::LibraryBuilder builder(file);
    for (const std::string& keyword : awkwardKeywords()) builder.keyword(keyword);
  }
  // Each keyword is stored once with no parent or volumes, so every keyword field comes from the
  // stored bytes alone.
  const Finished done = library({"export", file.string(), "-o", (folder / "out.csv").string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const auto records = parseCsv(readFile(folder / "out.csv"));
  // One header record plus one record per keyword. A keyword whose quotes, commas or line ends
  // were written badly would split or merge records and change this count.
  ASSERT_EQ(records.size(), awkwardKeywords().size() + 1);
  EXPECT_EQ(records[0], (std::vector<std::string>{"keyword", "parent", "first_seen", "last_seen", "today", "total",
                                                  "volume_day"}));
  for (std::size_t i = 0; i < awkwardKeywords().size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(records[i + 1].size(), 7u);
    // Compared as exact bytes, so an added apostrophe, trimmed spaces or rewritten line ends all
    // fail here.
    EXPECT_EQ(records[i + 1][0], awkwardKeywords()[i]);
  }
  // Without -o the same bytes go to standard output.
  EXPECT_EQ(library({"export", file.string(), "-q"}, folder).out, readFile(folder / "out.csv"));
}

TEST(LibraryProgram, WorkbookCellsHaveTheirTypesAndTheWorkbookParses) {
  if (!haveProgram("python3")) GTEST_SKIP() << "python3 reads the workbook back";
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  {
    testing::LibraryBuilder builder(file);
    // "=1+1" is made the parent, and every other keyword is its answer at position i with one
    // volume of today i and total 1000 + i. Row 2 therefore has neither a parent nor a volume.
    const auto parent = builder.keyword("=1+1");
    for (std::size_t i = 1; i < awkwardKeywords().size(); ++i) {
      const auto child = builder.keyword(awkwardKeywords()[i]);
      builder.answer(parent, static_cast<std::int64_t>(i), child);
      builder.volume(child, "2026-12-11", static_cast<std::int64_t>(i), 1000 + static_cast<std::int64_t>(i));
    }
  }
  const fs::path workbook = folder / "out.xlsx";
  const Finished done = library({"export", file.string(), "-o", workbook.string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;

  // The sheet XML must parse (one bad character spoils the whole file); each
  // cell's type and value come back one per line, _xHHHH_ decoded as a
  // spreadsheet program does.
  writeFile(folder / "read.py", R"py(
import re, sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
book = zipfile.ZipFile(sys.argv[1])
sheet = ET.fromstring(book.read('xl/worksheets/sheet1.xml'))
styles = ET.fromstring(book.read('xl/styles.xml'))
formats = {f.get('numFmtId'): f.get('formatCode') for f in styles.iter('{%s}numFmt' % ns['m'])}
xfs = [xf.get('numFmtId') for xf in styles.find('m:cellXfs', ns)]
print('frozen', sheet.find('.//m:pane', ns).get('state'), sheet.find('.//m:pane', ns).get('ySplit'))
print('filter', sheet.find('m:autoFilter', ns).get('ref'))
print('widths', all(float(c.get('width')) >= 10 for c in sheet.iter('{%s}col' % ns['m'])))
out = open(sys.argv[2], 'wb')
for c in sheet.iter('{%s}c' % ns['m']):
    if c.find('m:f', ns) is not None: kind = 'formula'
    elif c.get('t') == 'inlineStr': kind = 'text'
    elif c.get('t') == 's': kind = 'shared'
    elif c.get('t') is None:
        fmt = formats.get(xfs[int(c.get('s', '0'))], '')
        kind = 'date:' + fmt if 'yy' in fmt else 'number'
    else: kind = c.get('t')
    if kind == 'text':
        value = ''.join(t.text or '' for t in c.iter('{%s}t' % ns['m']))
        value = re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), value)
    else:
        value = c.find('m:v', ns).text
    out.write((c.get('r') + '\t' + kind + '\t' + value.encode('utf-8').hex() + '\n').encode())
)py");
  // The script prints three summary lines on its standard output: the pane's state and ySplit, the
  // autoFilter range, and whether every column width is at least 10. It writes each cell to the
  // "cells" file as reference, kind and hex of the UTF-8 value, and the hex keeps tabs, CRs, LFs
  // and NULs inside values from breaking the line format.
  const Finished read = run({"python3", (folder / "read.py").string(), workbook.string(),
                             (folder / "cells").string()}, folder);
  ASSERT_EQ(read.exitCode, 0) << read.err;
  // A frozen pane split after one row keeps the header row in view while scrolling.
  EXPECT_NE(read.out.find("frozen frozen 1"), std::string::npos) << read.out;
  // 21 keywords plus the header row give rows 1 to 22 across the seven columns A to G, so the
  // expected range is A1:G22.
  EXPECT_NE(read.out.find("filter A1:G" + std::to_string(awkwardKeywords().size() + 1)), std::string::npos)
      << read.out;
  EXPECT_NE(read.out.find("widths True"), std::string::npos);

  std::map<std::string, std::pair<std::string, std::string>> cells;  // reference -> kind, value
  const std::string listing = readFile(folder / "cells");
  // Splits the listing at each '\n'. The loop ends when no newline is left, which the script's
  // always-terminated lines make safe.
  for (std::size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = listing.substr(start, end - start);
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    std::string value;
    // Reads two hex digits at a time; i + 1 < size stops before a lone trailing digit, so "610a"
    // decodes to "a\n".
    for (std::size_t i = tab2 + 1; i + 1 < line.size(); i += 2) {
      value += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    }
    cells[line.substr(0, tab1)] = {line.substr(tab1 + 1, tab2 - tab1 - 1), value};
  }
  // The keyword a spreadsheet shows for each stored one: bytes that are no
  // UTF-8 become U+FFFD, everything else comes back whole.
  const auto shownInSheet = [](const std::string& keyword) {
    // Each of the two bytes that are not UTF-8 becomes its own three-byte U+FFFD.
    if (keyword == "bad\xFF\xFEutf8") return std::string("bad\xEF\xBF\xBD\xEF\xBF\xBDutf8");
    return keyword;
  };
  for (std::size_t i = 0; i < awkwardKeywords().size(); ++i) {
    // Keyword i sits in row i + 2, because row 1 holds the header.
    const std::string row = std::to_string(i + 2);
    SCOPED_TRACE(awkwardKeywords()[i]);
    // Column A must be an inline string even for "=1+1", "007" and "-5", so no spreadsheet turns
    // them into a formula or a number.
    EXPECT_EQ(cells["A" + row], std::make_pair(std::string("text"), shownInSheet(awkwardKeywords()[i])));
    // first_seen in column C is a number shown in a date-and-time format.
    EXPECT_EQ(cells["C" + row].first, "date:yyyy-mm-dd hh:mm:ss");
    // Row 2 holds the parent, which has no parent and no volume, so it is checked only in columns
    // A and C.
    if (i == 0) continue;
    EXPECT_EQ(cells["B" + row], std::make_pair(std::string("text"), std::string("=1+1")));
    // today and total in columns E and F are plain numbers. volume_day in column G is a
    // date-formatted number, and it is the same for every row because all volumes were recorded on
    // one day.
    EXPECT_EQ(cells["E" + row], std::make_pair(std::string("number"), std::to_string(i)));
    EXPECT_EQ(cells["F" + row], std::make_pair(std::string("number"), std::to_string(1000 + i)));
    EXPECT_EQ(cells["G" + row], std::make_pair(std::string("date:yyyy-mm-dd"), std::string("46367")));
  }
  // The map holds every cell in the sheet, so no cell at all, header included, may carry a
  // formula.
  for (const auto& [reference, cell] : cells) EXPECT_NE(cell.first, "formula") << reference;
}

TEST(LibraryProgram, ImportsTheWindowsGbkFileAndCountsNewAndKnown) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  // 手机, 手机壳, 手机 again (a full-width Ａ makes no difference: ａ == a).
  writeFile(folder / "b.txt", "\xCA\xD6\xBB\xFA\r\n\xCA\xD6\xBB\xFA\xBF\xC7\r\n\xA3\xC1pp\r\n\r\n");
  writeFile(folder / "more.txt", "App\n手机\n新词\n");
  // QUORVANE_NOW pins the clock for this import only, so the first three keywords get first_seen
  // 1765500000. The trailing empty line is not counted as a keyword.
  Finished done = library({"import", file.string(), (folder / "b.txt").string()}, folder, {"QUORVANE_NOW=1765500000"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err, "quorvane-library: 3 new keywords, 0 already in " + file.string() + "\n");
  // No clock is pinned for the second import, so the last keyword's first_seen is the real time,
  // and the check below copies it from the output.
  done = library({"import", file.string(), (folder / "more.txt").string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  // Per the comment above, App matches the stored full-width form by key, so it counts as known
  // along with 手机; only 新词 is new.
  EXPECT_EQ(done.err, "quorvane-library: 1 new keyword, 2 already in " + file.string() + "\n");

  // A list that is no keyword list, even after a good one: nothing is imported,
  // and no library is made for it.
  writeFile(folder / "utf16.txt", std::string("\xFF\xFE" "a\0", 4));
  done = library({"import", (folder / "new.db").string(), (folder / "more.txt").string(),
                  (folder / "utf16.txt").string()}, folder);
  EXPECT_EQ(done.exitCode, 1);
  EXPECT_EQ(done.err, "quorvane-library: cannot read " + (folder / "utf16.txt").string() +
                          ": it is neither UTF-8 nor GBK text (UTF-16 or binary?)\n");
  EXPECT_FALSE(fs::exists(folder / "new.db"));

  if (!haveProgram("sqlite3")) GTEST_SKIP() << "the sqlite3 program reads the library back";
  // Ordered by id, the rows come in insertion order, and shown keeps the form first imported
  // (Ａpp), not the later App.
  const Finished rows = run({"sqlite3", file.string(), "SELECT shown, first_seen FROM keyword ORDER BY id;"}, folder);
  EXPECT_EQ(rows.out, "手机|1765500000\n手机壳|1765500000\nＡpp|1765500000\n新词|" +
                          rows.out.substr(rows.out.rfind('|') + 1));
  // integrity_check prints a single "ok" when the file is intact.
  EXPECT_EQ(run({"sqlite3", file.string(), "PRAGMA integrity_check;"}, folder).out, "ok\n");
}

TEST(LibraryProgram, HistoryShowsEachDaysFigures) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  // Each pass opens a fresh LibraryBuilder on the same file. The second pass finds the keyword by
  // key and reuses its id instead of adding it again.
  for (const auto& [day, today, total] : {std::tuple{"2026-12-10", 10, 1234567}, std::tuple{"2026-12-11", 20, 1234600}}) {
    // The day each figure is recorded under is the clock's local day.
    setenv("QUORVANE_TODAY", day, 1);
    testing::LibraryBuilder builder(file);
    Statement find = builder.database().prepare("SELECT id FROM keyword WHERE key = '手机'");
    const std::int64_t id = find.step() ? find.columnInteger(0) : builder.keyword("手机");
    builder.volume(id, localDay(), today, total);
  }
  // Unset before the program runs, because run() copies this process's environment into the child.
  unsetenv("QUORVANE_TODAY");
  // The keyword is given with spaces around it and is still found.
  const Finished done = library({"history", file.string(), " 手机 "}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  // today and total are right-aligned, and totals carry thousands separators.
  EXPECT_EQ(done.out,
            "day             today         total\n"
            "2026-12-10           10     1,234,567\n"
            "2026-12-11           20     1,234,600\n");
  const Finished missing = library({"history", file.string(), "电脑"}, folder);
  EXPECT_EQ(missing.exitCode, 1);
  // The message names both the missing keyword and the library file.
  EXPECT_EQ(missing.err, "quorvane-library: \"电脑\" is not in " + file.string() + "\n");
}

TEST(LibraryProgram, StatsCountsWhatTheLibraryHolds) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  {
    testing::LibraryBuilder builder(file);
    const auto a = builder.keyword("a");
    const auto b = builder.keyword("b");
    builder.keyword("c");
    builder.answer(a, 0, b);
    // Only a has a fetched_at, so one keyword counts as expanded. Volumes exist for a and b, so
    // two keywords have volumes, over two distinct days.
    builder.database().execute("UPDATE keyword SET fetched_at = 1765500000 WHERE key = 'a'");
    builder.volume(a, "2026-12-10", 1, 2);
    builder.volume(a, "2026-12-11", 1, 2);
    builder.volume(b, "2026-12-11", 1, 2);
  }
  const Finished done = library({"stats", file.string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_NE(done.out.find("keywords            3\n"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("expanded keywords   1\n"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("with volumes        2\n"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("days covered        2 (2026-12-10 to 2026-12-11)\n"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("file size           " ), std::string::npos) << done.out;
  // The negative-word line appears only once the library holds some.
  EXPECT_EQ(done.out.find("negative words"), std::string::npos) << done.out;

  // Hidden keywords still count as the library's, and are counted apart.
  ASSERT_EQ(library({"negative", "add", file.string(), "B", "z"}, folder).exitCode, 0);
  const Finished withWords = library({"stats", file.string()}, folder);
  EXPECT_NE(withWords.out.find("keywords            3\n"), std::string::npos) << withWords.out;
  EXPECT_NE(withWords.out.find("negative words      2, hiding 1 keyword\n"), std::string::npos) << withWords.out;
}

TEST(LibraryProgram, ExportFiltersFromTheCommandLine) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  {
    testing::LibraryBuilder builder(file);
    const auto phone = builder.keyword("手机");
    const auto jobs = builder.keyword("手机招聘");
    const auto other = builder.keyword("北京手机");
    builder.answer(phone, 0, jobs);
    builder.volume(phone, "2026-12-11", 5, 500);
    builder.volume(jobs, "2026-12-11", 50, 50);
    builder.volume(other, "2026-12-11", 1, 5000);
  }
  // The line starting with # is skipped, leaving one word.
  writeFile(folder / "negative.txt", "# place names\n\xB1\xB1\xBE\xA9\r\n");  // 北京 in GBK
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> keywords;
  };
  // Worked values: --min-total 500 keeps totals 500 and 5000 and drops 50, so the bound is
  // inclusive. --max-length 2 counts characters, not UTF-8 bytes. --under keeps the keyword and
  // its answer. --sort total orders 5000, 500, 50. In "together", --under leaves 手机 and 手机招聘, and
  // --min-total 100 then drops 手机招聘's 50.
  const Case cases[] = {
      {"--exclude twice", {"--exclude", "招聘", "--exclude", "北京"}, {"手机"}},
      {"--exclude-file in GBK", {"--exclude-file", (folder / "negative.txt").string()}, {"手机", "手机招聘"}},
      {"--contains", {"--contains", "招聘"}, {"手机招聘"}},
      {"--min-total", {"--min-total", "500"}, {"手机", "北京手机"}},
      {"--min-today", {"--min-today", "5"}, {"手机", "手机招聘"}},
      {"--max-length", {"--max-length", "2"}, {"手机"}},
      {"--under", {"--under", "手机"}, {"手机", "手机招聘"}},
      {"--sort total", {"--sort", "total"}, {"北京手机", "手机", "手机招聘"}},
      {"together", {"--under", "手机", "--min-total", "100", "--sort", "today"}, {"手机"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"export", file.string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Finished done = library(arguments, folder);
    ASSERT_EQ(done.exitCode, 0) << done.err;
    std::vector<std::string> keywords;
    const auto records = parseCsv(done.out);
    // Record 0 is the header; each later record's first field is the keyword.
    for (std::size_t i = 1; i < records.size(); ++i) keywords.push_back(records[i][0]);
    EXPECT_EQ(keywords, c.keywords);
  }
}

TEST(LibraryProgram, MistakesGiveOneLineAndExitCodeOne) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  { testing::LibraryBuilder builder(file); builder.keyword("手机"); }
  // The first case fails after naming this file with -o. The file must keep its old contents, and
  // no "earlier.csv.part" may be left beside it.
  writeFile(folder / "earlier.csv", "kept");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"unknown --under keyword", {"export", file.string(), "--under", "电脑", "-o", (folder / "earlier.csv").string()}},
      {"blank negative word", {"export", file.string(), "--exclude", " "}},
      {"missing negative-word file", {"export", file.string(), "--exclude-file", (folder / "none.txt").string()}},
      {"output is the library", {"export", file.string(), "-o", file.string()}},
      {"output folder missing", {"export", file.string(), "-o", (folder / "no" / "out.xlsx").string()}},
      {"bad --sort", {"export", file.string(), "--sort", "size"}},
      {"negative --min-total", {"export", file.string(), "--min-total", "-1"}},
      {"no subcommand", {}},
      {"missing library", {"stats", (folder / "none.db").string()}},
  };
  // Snapshot taken before any case runs; every case must leave the library byte for byte as it
  // was.
  const std::string before = readFile(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished done = library(c.arguments, folder);
    EXPECT_EQ(done.exitCode, 1);
    // Exactly one newline means a single-line message.
    EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
    EXPECT_TRUE(done.err.starts_with("quorvane-library: ")) << done.err;
  }
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(readFile(folder / "earlier.csv"), "kept");
  EXPECT_FALSE(fs::exists(folder / "earlier.csv.part"));
}

TEST(LibraryProgram, FilesThatAreNoLibraryStayByteForByte) {
  if (!haveProgram("sqlite3")) GTEST_SKIP() << "the sqlite3 program makes the foreign files";
  TempFolder folder;
  writeFile(folder / "text.db", "this is a text file, not a database\n");
  // Foreign files: a plain text file, a SQLite database with none of the library's tables, and two
  // with the same application_id as the format-1 schema below but user_version 99 and 4. Migrated
  // libraries end at version 3.
  ASSERT_EQ(run({"sqlite3", (folder / "other.db").string(), "CREATE TABLE t(x); INSERT INTO t VALUES (1);"}, folder)
                .exitCode, 0);
  ASSERT_EQ(run({"sqlite3", (folder / "newer.db").string(),
                 "PRAGMA application_id = 1364350513; PRAGMA user_version = 99; CREATE TABLE keyword(x);"},
                folder).exitCode, 0);
  ASSERT_EQ(run({"sqlite3", (folder / "next.db").string(),
                 "PRAGMA application_id = 1364350513; PRAGMA user_version = 4; CREATE TABLE keyword(x);"},
                folder).exitCode, 0);
  writeFile(folder / "list.txt", "手机\n");
  for (const char* name : {"text.db", "other.db", "newer.db", "next.db"}) {
    const fs::path file = folder / name;
    const std::string before = readFile(file);
    // Every subcommand, readers and writers alike, must fail with a message naming the file, print
    // nothing on standard output, leave the file unchanged and create no o.xlsx.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"export", file.string()}, {"export", file.string(), "-o", (folder / "o.xlsx").string()},
          {"import", file.string(), (folder / "list.txt").string()}, {"history", file.string(), "手机"},
          {"stats", file.string()}, {"negative", "add", file.string(), "二手"}, {"negative", "list", file.string()},
          {"negative", "import", file.string(), (folder / "list.txt").string()}}) {
      SCOPED_TRACE(std::string(name) + " " + arguments[0]);
      const Finished done = library(arguments, folder);
      EXPECT_EQ(done.exitCode, 1);
      EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
      EXPECT_NE(done.err.find(file.string()), std::string::npos) << done.err;
      EXPECT_EQ(done.out, "");
      EXPECT_EQ(readFile(file), before);
      EXPECT_FALSE(fs::exists(folder / "o.xlsx"));
    }
  }
}

// The file format 1, as the first libraries were made.
constexpr const char* kFormatOneSchema = R"sql(
CREATE TABLE keyword (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, shown TEXT NOT NULL,
                      first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, fetched_at INTEGER);
CREATE TABLE answer (parent INTEGER NOT NULL REFERENCES keyword(id), position INTEGER NOT NULL,
                     child INTEGER NOT NULL REFERENCES keyword(id), PRIMARY KEY (parent, position)) WITHOUT ROWID;
CREATE INDEX answer_by_child ON answer(child);
CREATE TABLE volume (keyword INTEGER NOT NULL REFERENCES keyword(id), day TEXT NOT NULL, today INTEGER NOT NULL,
                     total INTEGER NOT NULL, PRIMARY KEY (keyword, day)) WITHOUT ROWID;
PRAGMA application_id = 1364350513;
PRAGMA user_version = 1;
INSERT INTO keyword VALUES (1, '手机', '手机', 1765500000, 1765500000, 1765500000),
                           (2, '二手手机', '二手手机', 1765500001, 1765500001, NULL);
INSERT INTO answer VALUES (1, 0, 2);
INSERT INTO volume VALUES (1, '2026-12-10', 5, 50);
)sql";

TEST(LibraryProgram, AFormatOneLibraryIsMigratedByTheFirstProgramThatOpensIt) {
  if (!haveProgram("sqlite3")) GTEST_SKIP() << "the sqlite3 program makes the format-1 file and reads it back";
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string out;
  } openers[] = {
      {"export, which only reads", {"export", file.string(), "-q"}, "手机"},
      {"negative add, which writes", {"negative", "add", file.string(), "二手"}, ""},
  };
  // Each opener starts from a freshly made format-1 file: the old file is removed, and sqlite3
  // runs the whole schema script.
  for (const auto& opener : openers) {
    SCOPED_TRACE(opener.name);
    fs::remove(file);
    ASSERT_EQ(run({"sqlite3", file.string(), kFormatOneSchema}, folder).exitCode, 0);
    const Finished done = library(opener.arguments, folder);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    // For the writing opener the expected text is empty, and find("") is 0, so only the export's
    // output is really checked.
    EXPECT_NE(done.out.find(opener.out), std::string::npos) << done.out;

    const auto sql = [&](const std::string& statement) { return run({"sqlite3", file.string(), statement}, folder).out; };
    // Version 3 after either opener, so even the export, which only reads, migrates the file.
    EXPECT_EQ(sql("PRAGMA user_version;"), "3\n");
    EXPECT_EQ(sql("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name;"),
              "answer\nclaim\nkeyword\nnegative_word\nsetting\nsqlite_sequence\nvolume\n");
    // sqlite3's list mode prints the NULL fetched_at as an empty field, and old rows keep their
    // ids and values.
    EXPECT_EQ(sql("SELECT id, shown, fetched_at FROM keyword ORDER BY id;"), "1|手机|1765500000\n2|二手手机|\n");
    EXPECT_EQ(sql("SELECT * FROM answer; SELECT * FROM volume;"), "1|0|2\n1|2026-12-10|5|50\n");
    EXPECT_EQ(sql("PRAGMA integrity_check;"), "ok\n");
    // The migrated library keeps negative words, and they hide keywords.
    EXPECT_EQ(library({"negative", "add", file.string(), "二手"}, folder).exitCode, 0);
    // The stored key equals the word here.
    EXPECT_EQ(sql("SELECT word, key FROM negative_word;"), "二手|二手\n");
    const Finished exported = library({"export", file.string(), "-q"}, folder);
    // 二手手机 is hidden by the new negative word, while 手机 is still exported.
    EXPECT_EQ(exported.out.find("二手手机"), std::string::npos) << exported.out;
    EXPECT_NE(exported.out.find("手机"), std::string::npos) << exported.out;
  }
}

TEST(LibraryProgram, NegativeWordsAreListedAddedRemovedAndImported) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  const std::string kw = file.string();
  // "# 竞品", "定制", "Vivo" and "二手" in GBK with CR LF lines.
  writeFile(folder / "words.txt", "# \xBE\xBA\xC6\xB7\r\n\xB6\xA8\xD6\xC6\r\nVivo\r\n\r\n\xB6\xFE\xCA\xD6\r\n");
  // The steps run in order against one file, each relying on what the earlier ones left. err is
  // matched as a substring, so an empty err matches any output.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;  // a part of it
  } steps[] = {
      {"nothing stored yet", {"negative", "list", kw}, 1, "", "no such file"},
      {"add two, making the library", {"negative", "add", kw, "二手", "Free DL"}, 0, "", "2 negative words added"},
      {"the same key again", {"negative", "add", kw, "ＦＲＥＥ  dl"}, 0, "", "is a negative word already"},
      {"a blank word", {"negative", "add", kw, "回收", " \xE3\x80\x80"}, 1, "", "is blank"},
      {"a word that is not UTF-8", {"negative", "add", kw, "bad\xFF"}, 1, "", "not UTF-8"},
      {"a list in GBK", {"negative", "import", kw, (folder / "words.txt").string()}, 0, "",
       "2 negative words added to " + kw + ", 1 already there"},
      {"a list that is not there", {"negative", "import", kw, (folder / "none.txt").string()}, 1, "",
       "cannot read negative words from"},
      {"in the order added, as typed", {"negative", "list", kw}, 0, "二手\nFree DL\n定制\nVivo\n", ""},
      {"removed by its key", {"negative", "remove", kw, "free dl", "VIVO"}, 0, "", "2 negative words removed"},
      {"removing a word not stored", {"negative", "remove", kw, "电脑"}, 1, "", "\"电脑\" is not a negative word"},
      {"what is left", {"negative", "list", kw}, 0, "二手\n定制\n", ""},
      {"no action", {"negative", kw}, 1, "", "quorvane-library: "},
      {"help of an action", {"negative", "add", "--help"}, 0, "WORD", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const Finished done = library(step.arguments, folder);
    EXPECT_EQ(done.exitCode, step.exitCode) << done.err;
    // "WORD" marks a help check: the output need only contain it.
    if (step.out == "WORD") {
      EXPECT_NE(done.out.find("WORD"), std::string::npos) << done.out;
    } else {
      EXPECT_EQ(done.out, step.out);
    }
    EXPECT_NE(done.err.find(step.err), std::string::npos) << done.err;
  }
  // The refused words changed nothing.
  EXPECT_EQ(library({"negative", "list", kw}, folder).out, "二手\n定制\n");
}

// Five keywords are stored, and the stored negative word 二手 hides two of them, leaving 3.
// --exclude 回收 leaves 2. A given 价格 leaves 2 of 3 for roots. Both given words together leave only
// 手机壳.
TEST(LibraryProgram, RootsGroupsAndReportLeaveOutStoredAndGivenNegativeWords) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  {
    testing::LibraryBuilder builder(file);
    for (const char* keyword : {"手机壳", "二手手机", "手机回收", "手机价格", "二手电脑"}) builder.keyword(keyword);
  }
  ASSERT_EQ(library({"negative", "add", file.string(), "二手"}, folder).exitCode, 0);
  writeFile(folder / "more.txt", "价格\n");
  const std::string csv = (folder / "out.csv").string();
  const std::string html = (folder / "report.html").string();
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string said;  // the start of the summary line
  } cases[] = {
      {"groups, stored words only", {"groups", file.string(), "-o", csv}, "3 keywords in"},
      {"groups with --exclude", {"groups", file.string(), "-o", csv, "--exclude", "回收"}, "2 keywords in"},
      {"roots with --exclude-file", {"roots", file.string(), "-o", csv, "--exclude-file", (folder / "more.txt").string()},
       " of 2 keywords"},
      {"report with both", {"report", file.string(), "-o", html, "--exclude", "回收", "--exclude-file",
                            (folder / "more.txt").string()}, "quorvane-library: 1 keyword,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished done = library(c.arguments, folder);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_NE(done.err.find(c.said), std::string::npos) << done.err;
  }
  // Without -o, the groups go to standard output, where hidden and excluded keywords must not
  // appear.
  const Finished groups = library({"groups", file.string(), "--exclude", "回收"}, folder);
  EXPECT_EQ(groups.out.find("二手"), std::string::npos) << groups.out;
  EXPECT_EQ(groups.out.find("回收"), std::string::npos) << groups.out;
  EXPECT_NE(groups.out.find("手机价格"), std::string::npos) << groups.out;
  // A blank given word fails the report just as it fails an export.
  EXPECT_EQ(library({"report", file.string(), "-o", html, "--exclude", " "}, folder).exitCode, 1);
}

TEST(LibraryProgram, ExportsWhileAnotherConnectionWrites) {
  TempFolder folder;
  const fs::path file = folder / "kw.db";
  testing::LibraryBuilder writer(file);
  writer.keyword("手机");
  // Committed first, so 手机 is on disk before the other connection's transaction begins.
  writer.commit();
  // A miner in the middle of a transaction: the export sees what is committed.
  writer.database().execute("BEGIN IMMEDIATE");
  writer.keyword("未提交");
  const Finished done = library({"export", file.string()}, folder);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const auto records = parseCsv(done.out);
  // Two records: the header and 手机.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][0], "手机");
  // Ends the open transaction before the builder goes out of scope.
  writer.database().execute("COMMIT");
}

// The program speaks the user's language, or the one --lang names, wherever it
// stands; exit codes, the library and the report's page do not change with it.
TEST(LibraryProgram, SpeaksTheUsersLanguageWithTheSameExitCodes) {
  TempFolder folder;
  writeFile(folder / "list.txt", "手机壳\n华为手机壳\n");
  const struct {
    const char* name;
    // LIB, LIST and MISSING are replaced with paths, and each language gets its own library, so
    // both imports report 2 new keywords.
    std::vector<std::string> arguments;  // LIB: a library of its own for each language
    int exitCode;
    const char* chineseText;
    const char* englishText;
  } rows[] = {
      {"help and the parser's words", {"--help"}, 0, "用法: quorvane-library [选项] 子命令", "Usage: quorvane-library [OPTIONS] SUBCOMMAND"},
      {"help's commands", {"--help"}, 0, "命令:\n  export", "Subcommands:\n  export"},
      {"a command's help", {"export", "--help"}, 0, "只保留最多 N 个字符的关键词", "keep only keywords of at most N characters"},
      {"no command", {}, 1, "需要给出一个命令（参见 quorvane-library --help）", "A subcommand is required (see quorvane-library --help)"},
      {"import", {"import", "LIB", "LIST"}, 0, "2 个新关键词，0 个已在 ", "2 new keywords, 0 already in "},
      {"stats", {"stats", "LIB"}, 0, "已拓展的关键词      0", "expanded keywords   0"},
      {"history of a keyword it lacks", {"history", "LIB", "无此词"}, 1, "中没有 \"无此词\"", "\"无此词\" is not in"},
      {"no such library", {"export", "MISSING"}, 1, "无法导出 ", ": no such file"},
      {"a blank negative word", {"negative", "add", "LIB", " "}, 1, "否定词 \" \" 是空白的", "negative word \" \" is blank"},
      {"a bad number", {"export", "LIB", "--max-length", "0"}, 1, "0 不在 1 到", "0 is not between 1 and"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row runs under both languages, and the exit code must match in both.
    for (const bool chinese : {true, false}) {
      const std::string tag = chinese ? "zh" : "en";
      std::vector<std::string> arguments;
      for (const std::string& argument : row.arguments) {
        arguments.push_back(argument == "LIB"       ? (folder / (tag + ".db")).string()
                            : argument == "LIST"    ? (folder / "list.txt").string()
                            : argument == "MISSING" ? (folder / "missing.db").string()
                                                    : argument);
      }
      // The given LANG replaces the parent's LANG through run's filter.
      const Finished done = library(arguments, folder, {chinese ? "LANG=zh_CN.UTF-8" : "LANG=en_US.UTF-8"});
      EXPECT_EQ(done.exitCode, row.exitCode) << tag;
      const std::string expected = chinese ? row.chineseText : row.englishText;
      // Searched in both streams together, since help is written to standard output and errors to
      // standard error.
      EXPECT_NE((done.out + done.err).find(expected), std::string::npos) << tag << ": " << done.out << done.err;
    }
  }

#ifdef QUORVANE_LIBRARY_GUI_PATH
  // The library window's help, answered before it opens a window.
  for (const bool chinese : {true, false}) {
    // Runs only when the QUORVANE_LIBRARY_GUI_PATH macro is defined, and it must answer --help
    // with exit code 0.
    const Finished help = run({QUORVANE_LIBRARY_GUI_PATH, "--help"}, folder,
                              {chinese ? "LANG=zh_CN.UTF-8" : "LANG=en_US.UTF-8"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with(chinese ? "用法：quorvane-library-gui" : "usage: quorvane-library-gui")) << help.out;
  }
#endif

  // The report's page is Chinese whatever the user's language, with its
  // messages in the user's; --lang sets both, after the command's name too.
  const struct {
    const char* name;
    std::string environment;
    std::vector<std::string> lang;
    const char* page;
    const char* message;
  } reports[] = {
      {"English user", "LANG=en_US.UTF-8", {}, "<html lang=\"zh-CN\"", " written to "},
      {"Chinese user", "LANG=zh_CN.UTF-8", {}, "<html lang=\"zh-CN\"", "已写入"},
      {"--lang en", "LANG=zh_CN.UTF-8", {"--lang", "en"}, "<html lang=\"en\"", " written to "},
      {"--lang zh first", "LANG=en_US.UTF-8", {"--lang=zh"}, "<html lang=\"zh-CN\"", "已写入"},
  };
  for (const auto& report : reports) {
    SCOPED_TRACE(report.name);
    const fs::path page = folder / "report.html";
    // Uses zh.db, which the Chinese import row above created, so this loop depends on that row
    // having run first.
    std::vector<std::string> arguments = {"report", (folder / "zh.db").string(), "-o", page.string(), "-q"};
    // "--lang=zh" goes before the subcommand's name and other --lang options go after it, so both
    // positions are tested. With --lang en, the page itself becomes English.
    if (!report.lang.empty() && report.lang[0] == "--lang=zh") {
      arguments.insert(arguments.begin(), report.lang.begin(), report.lang.end());
    } else {
      arguments.insert(arguments.end(), report.lang.begin(), report.lang.end());
    }
    const Finished done = library(arguments, folder, {report.environment});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_NE(readFile(page).find(report.page), std::string::npos);
    EXPECT_NE(done.err.find(report.message), std::string::npos) << done.err;
  }
}

}  // namespace
}  // namespace quorvane::library
