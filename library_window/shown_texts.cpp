/*
 * Builds the texts the library window shows: its title, the status and mining progress lines,
 * captions stripped of mnemonics, and the rows of the group and day-history lists. Every count
 * goes through `grouped` for thousands separators, and sentences go through the i18n calls `_f`
 * and `_n`. The functions share no state and can be called in any order.
 */
#include "library_window/shown_texts.h"

#include <algorithm>
#include <chrono>

#include "files/counts_text.h"
#include "i18n/translate.h"
#include "library_window/texts.h"

namespace quorvane::library_window {

using i18n::_f;
using i18n::_n;

// The one formatter for every count shown in the window.
std::string grouped(std::int64_t number) { return files::signedWithThousands(number); }

std::string windowTitle(std::optional<std::string_view> libraryName) {
  const std::string program(texts::kProgram.text());
  if (!libraryName) return program;
  // The library's name comes before the program's name.
  return std::string(*libraryName) + " - " + program;
}

std::string statusLine(const std::optional<RowCounts>& counts) {
  if (!counts) return std::string(texts::kNoLibrary.text());
  std::string line = _f("{0} keywords in the library, {1} shown ({2} hidden by negative words)",
                        grouped(static_cast<std::int64_t>(counts->inLibrary)),
                        grouped(static_cast<std::int64_t>(counts->shown)),
                        grouped(static_cast<std::int64_t>(counts->hidden)));
  // While rows are still loading, the loading text leads the counts.
  if (counts->loading) line = std::string(texts::kLoading.text()) + "  " + line;
  return line;
}

std::string progressLine(const MiningProgress& progress) {
  const double seconds = std::chrono::duration<double>(progress.elapsed).count();
  std::string line = _f("keywords {0}  requests {1}  failed {2}  time {3} s",
                        grouped(static_cast<std::int64_t>(progress.keywords)),
                        grouped(static_cast<std::int64_t>(progress.requests)),
                        grouped(static_cast<std::int64_t>(progress.failed)), files::oneDecimal(seconds));
  // While the service pushes back: what it refused, the rate it brought the
  // run down to.
  if (progress.refusals > 0) {
    line += "  " + _f("refused {0}", grouped(static_cast<std::int64_t>(progress.refusals)));
  }
  // Shown only while the service has slowed the run down.
  if (progress.slowedTo) line += "  " + _f("slowed to {0}/s", files::oneDecimal(*progress.slowedTo));
  return line;
}

std::string miningEnded(const MiningProgress& progress) {
  // A stop, a give-up or any message counts as ending early, and miningPermille uses the same
  // rule.
  const bool endedEarly = progress.stopped || progress.gaveUp || !progress.message.empty();
  return std::string(endedEarly ? texts::kMiningStopped.text() : texts::kMiningDone.text());
}

// E.g. "&File" gives "File", "Save && Quit" gives "Save & Quit", and "X(&E)" gives "X".
std::string withoutMnemonic(std::string_view caption) {
  std::string text;
  text.reserve(caption.size());
  for (std::size_t at = 0; at < caption.size(); ++at) {
    // "(&E)" after a Chinese caption goes whole: its letter is not in the words.
    if (caption.substr(at, 2) == "(&" && at + 3 < caption.size() && caption[at + 3] == ')') {
      at += 3;
      continue;
    }
    if (caption[at] == '&') {
      // "&&" is an ampersand itself; a lone one marks the letter after it.
      if (at + 1 < caption.size() && caption[at + 1] == '&') {
        text += '&';
        ++at;
      }
      continue;
    }
    text += caption[at];
  }
  return text;
}

// E.g. "&Open…" gives "Open"; with withoutColon, a trailing full-width or ASCII colon is dropped
// as well.
std::string plainCaption(std::string_view caption, bool withoutColon) {
  std::string text = withoutMnemonic(caption);
  constexpr std::string_view kEllipsis = "\u2026";
  constexpr std::string_view kWideColon = "\uff1a";
  if (text.ends_with(kEllipsis)) text.resize(text.size() - kEllipsis.size());
  if (withoutColon) {
    if (text.ends_with(kWideColon)) {
      text.resize(text.size() - kWideColon.size());
    } else if (text.ends_with(':')) {
      text.pop_back();
    }
  }
  return text;
}

std::vector<GroupLine> groupLines(const std::vector<GroupRow>& groups) {
  std::uint64_t keywords = 0;
  std::int64_t total = 0;
  for (const GroupRow& group : groups) {
    keywords += group.keywords;
    total += group.total;
  }
  std::vector<GroupLine> lines;
  lines.reserve(groups.size() + 1);
  // The first line totals every group and has no root, so choosing it selects no group.
  lines.push_back({std::string(texts::kAllGroups.text()), grouped(static_cast<std::int64_t>(keywords)),
                   grouped(total), std::nullopt});
  for (const GroupRow& group : groups) {
    // The ungrouped row shows its own label but keeps its root as the value it filters by.
    lines.push_back({group.ungrouped ? std::string(texts::kUngrouped.text()) : group.root,
                     grouped(static_cast<std::int64_t>(group.keywords)), grouped(group.total), group.root});
  }
  return lines;
}

std::vector<HistoryLine> historyLines(const std::vector<DayFigures>& days) {
  std::vector<HistoryLine> lines;
  lines.reserve(days.size());
  // The latest day first: it is the one a user looks for.
  for (auto day = days.rbegin(); day != days.rend(); ++day) {
    lines.push_back({day->day, grouped(day->today), grouped(day->total)});
  }
  return lines;
}

int miningPermille(const MiningProgress& progress) {
  // Full only on a clean finish; any other end keeps the share of the current depth.
  if (progress.finished && !progress.stopped && !progress.gaveUp && progress.message.empty()) return 1000;
  if (progress.atDepth == 0) return 0;
  // E.g. 200 at the depth with 50 left gives 150 * 1000 / 200 = 750. The min keeps a larger count
  // left from wrapping and gives 0 instead.
  const std::uint64_t done = progress.atDepth - std::min(progress.leftAtDepth, progress.atDepth);
  return static_cast<int>(done * 1000 / progress.atDepth);
}

std::string negativeWordsImported(std::uint64_t count) {
  return _n("{0} negative word imported", "{0} negative words imported", count,
            grouped(static_cast<std::int64_t>(count)));
}

std::string negativeWordsNotAdded(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) {
    // TRANSLATORS: a list of words and one more word after it.
    list = list.empty() ? word : _f("{0}, {1}", list, word);
  }
  return _f("Not added (already in the list, or nothing left to compare): {0}", list);
}

}  // namespace quorvane::library_window
