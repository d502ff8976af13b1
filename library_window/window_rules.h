#pragma once

// How the library window reads what the user typed and chose, decided once
// for both shells: the ranges of the mining settings (those of
// quorvane-batch), the seed lines, the least total of the filter, the order a
// click on a column gives, and when the groups are counted again.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library_window/keyword_rows.h"

namespace quorvane::library_window {

// A number box's range and the value it starts with.
struct NumberRange {
  int least;
  int most;
  int initial;
};
extern const NumberRange kDepthRange;
extern const NumberRange kPauseRange;  // milliseconds
extern const NumberRange kJobsRange;

// A number box's value: clamped into the range; the initial value when the
// box is empty or holds no number; the most when the number is too big to read.
[[nodiscard]] int numberIn(std::string_view text, const NumberRange& range);

// The seeds of a seeds box: one a line (any of CR, LF, CR LF), each trimmed of
// white space (Unicode's, the ideographic space included), blank lines left out.
[[nodiscard]] std::vector<std::string> seedLines(std::string_view text);

// The filter's least total: nothing when the box is empty, holds no number or
// one of 0 or less; the largest figure for one too big to read.
[[nodiscard]] std::optional<std::int64_t> leastTotal(std::string_view text);

// Figures and days read best largest and latest first; words from A.
[[nodiscard]] bool largestFirst(Column column);

// The order after a click on `chosen` (or its Ctrl+digit): the same column
// again reverses, another starts in its own first direction.
[[nodiscard]] RowOrder nextOrder(const RowOrder& now, Column chosen);

// The groups are counted once the rows have been still this long; while a run
// mines, the rows change all the time and the groups follow more slowly,
// leaving the machine to the miner.
inline constexpr std::chrono::milliseconds kGroupsDelay{500};
inline constexpr std::chrono::milliseconds kGroupsDelayWhileMining{5000};
// How often the table looks for the keywords a running miner filed.
inline constexpr std::chrono::milliseconds kMiningRefresh{400};

}  // namespace quorvane::library_window
