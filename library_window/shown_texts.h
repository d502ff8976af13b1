#pragma once

// What the library window shows, built once for both shells: UTF-8 texts in
// the user's language, from the core's counts. The shells only put them in
// their controls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library_window/jobs.h"
#include "library_window/keyword_rows.h"
#include "library_window/library_document.h"
#include "library_window/mining_job.h"

namespace quorvane::library_window {

// "1,234,567", "-12": a figure in groups of three digits.
[[nodiscard]] std::string grouped(std::int64_t number);

// "kw.db - Quorvane Library"; the program's name alone with no library open.
[[nodiscard]] std::string windowTitle(std::optional<std::string_view> libraryName);

// "1,000,000 keywords in the library, 12,345 shown (678 hidden by negative
// words)", after "Reading the library…" while the rows are read; the no-library
// hint without rows.
[[nodiscard]] std::string statusLine(const std::optional<RowCounts>& counts);

// "keywords 1,234  requests 1,300  failed 0  time 12.3 s", and while the
// service pushes back "  refused 12  slowed to 18.2/s".
[[nodiscard]] std::string progressLine(const MiningProgress& progress);

// The closing word of a run in the status line: done, or stopped when it did
// not finish its walk (a stop, a service that kept refusing, a bad host).
[[nodiscard]] std::string miningEnded(const MiningProgress& progress);

// A caption without its mnemonic and ellipsis, for a dialog's title or a
// label's accessible name: "导出(&E)…" and "&Export…" as "导出" and "Export";
// "&&" stays one "&". With `withoutColon` a label's closing colon goes too.
[[nodiscard]] std::string plainCaption(std::string_view caption, bool withoutColon = false);

// A caption with its mnemonic marker taken out but its letter kept where the
// shell cannot give the key (a label whose Alt key the menu bar owns).
[[nodiscard]] std::string withoutMnemonic(std::string_view caption);

// One row of the groups list, as shown: the 全部 row first, with the totals of
// them all and no root; then each group, its root the filter's key.
struct GroupLine {
  std::string name;
  std::string keywords;
  std::string total;
  std::optional<std::string> root;
};
[[nodiscard]] std::vector<GroupLine> groupLines(const std::vector<GroupRow>& groups);

// A keyword's history as shown, the latest day first.
struct HistoryLine {
  std::string day;
  std::string today;
  std::string total;
};
[[nodiscard]] std::vector<HistoryLine> historyLines(const std::vector<DayFigures>& days);

// How much of the depth being expanded is done, out of a thousand, for the
// mining bar; a whole bar once the walk is done.
[[nodiscard]] int miningPermille(const MiningProgress& progress);

// "12 negative words imported".
[[nodiscard]] std::string negativeWordsImported(std::uint64_t count);
// "Not added (already in the list, or nothing to compare): 壳、手机".
[[nodiscard]] std::string negativeWordsNotAdded(const std::vector<std::string>& words);

}  // namespace quorvane::library_window
