/*
 * Reads what the user typed into the window's boxes. Number boxes go through wholeNumber and are
 * clamped into their NumberRange. The seeds box is split into lines, each trimmed of UTF-8 white
 * space at both ends by spaceAtStart and spaceAtEnd. A column click gives the next RowOrder.
 */
#include "library_window/window_rules.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "mining/fetch.h"

namespace quorvane::library_window {

// The fields are least, most and initial, so depth starts at 2, the pause at 100 ms and jobs at 1,
// with the upper ends taken from mining's limits.
const NumberRange kDepthRange{0, mining::kMostDepth, 2};
const NumberRange kPauseRange{0, mining::kMostPauseMs, 100};
const NumberRange kJobsRange{1, mining::kMostJobs, 1};

namespace {

// The digits of a box, blanks around them allowed; nothing when it holds
// anything else. A number too big to read is the largest one.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  // from_chars accepts no leading '+', so "+5" reads as no number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  // On overflow from_chars leaves value untouched but still consumes every digit, so the sign
  // picks the bound: "-99999999999999999999" gives the int64 minimum.
  if (error == std::errc::result_out_of_range) {
    return text.front() == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

// The length of the UTF-8 white space at the start of `text`, or 0: the
// characters that Unicode calls space (Zs, Zl, Zp) and the controls that
// separate lines and words.
std::size_t spaceAtStart(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte == ' ' || (byte >= '\t' && byte <= '\r')) return 1;
  // NEL and the no-break space are the only two-byte characters counted; any other two-byte or
  // four-byte character counts as no space.
  if (text.starts_with("\u0085") || text.starts_with("\u00a0")) return 2;
  if (text.size() < 3) return 0;
  // Decodes the three bytes before checking the lead byte; the value is used only when that byte
  // is E0 to EF. E3 80 80 gives 0x3000, the ideographic space.
  const char32_t c = static_cast<char32_t>(((byte & 0x0f) << 12) | ((static_cast<unsigned char>(text[1]) & 0x3f) << 6) |
                                           (static_cast<unsigned char>(text[2]) & 0x3f));
  if ((byte & 0xf0) != 0xe0) return 0;
  const bool space = c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
                     c == 0x205f || c == 0x3000;
  return space ? 3 : 0;
}

// The same at the end of `text`.
std::size_t spaceAtEnd(std::string_view text) {
  // A tail counts only if spaceAtStart takes exactly all of it. For E3 80 80, lengths 1 and 2 give
  // 0 and length 3 gives 3.
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    const std::string_view last = text.substr(text.size() - length);
    if (spaceAtStart(last) == length) return length;
  }
  return 0;
}

}  // namespace

int numberIn(std::string_view text, const NumberRange& range) {
  const std::optional<std::int64_t> value = wholeNumber(text);
  // An empty box or one like "abc" gives range.initial, e.g. depth 2.
  if (!value) return range.initial;
  // Clamping in int64 before narrowing keeps the cast within int: "999" in the jobs box gives
  // mining::kMostJobs.
  return static_cast<int>(std::clamp<std::int64_t>(*value, range.least, range.most));
}

std::vector<std::string> seedLines(std::string_view text) {
  std::vector<std::string> seeds;
  while (!text.empty()) {
    // On the last line find_first_of gives npos, and min turns that into the text's size. For
    // "a\r\nb" the line ends at the CR, and the LF then yields an empty line that is dropped.
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    std::string_view line = text.substr(0, end);
    // Clamped so that a final line with no line break leaves text empty and ends the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
    while (const std::size_t length = spaceAtStart(line)) line.remove_prefix(length);
    while (const std::size_t length = spaceAtEnd(line)) line.remove_suffix(length);
    if (!line.empty()) seeds.emplace_back(line);
  }
  return seeds;
}

std::optional<std::int64_t> leastTotal(std::string_view text) {
  const std::optional<std::int64_t> value = wholeNumber(text);
  // 0 and negative numbers mean no least total; a number too big to read becomes the int64
  // maximum.
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

bool largestFirst(Column column) { return column != Column::Keyword && column != Column::Parent; }

RowOrder nextOrder(const RowOrder& now, Column chosen) {
  // A second click on the same column flips the direction, e.g. Total volume descending becomes
  // ascending.
  if (now.column == chosen) return RowOrder{chosen, !now.descending};
  return RowOrder{chosen, largestFirst(chosen)};
}

}  // namespace quorvane::library_window
