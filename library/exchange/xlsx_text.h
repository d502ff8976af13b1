#pragma once

// A keyword as the text of a workbook cell. The cell text is XML, which
// cannot carry every byte a keyword may hold, and a spreadsheet program
// refuses the whole workbook for one bad cell. So:
// - a control character XML forbids (U+0000..U+001F but tab and LF), and
//   U+FFFE and U+FFFF, is written in the workbook's own escape `_xHHHH_`,
//   which spreadsheet programs turn back into that character; CR goes the
//   same way, since an XML reader would turn a raw CR into LF;
// - text that already reads like such an escape keeps it: its underscore is
//   written `_x005F_`, so `_x0041_` stays those seven characters, not "A";
// - bytes that are not UTF-8 become U+FFFD, one per bad sequence: XML has no
//   way to carry a byte that is not a character.
// Everything else stays as it is; XML's own quoting (&, <, >) is the
// workbook writer's job.

#include <string>
#include <string_view>

namespace quorvane::library {

// A cell holds at most this many characters; a longer keyword is cut there
// (an escape counts as the seven characters it is written with).
inline constexpr std::size_t kXlsxCellCharacters = 32767;

struct XlsxCellText {
  std::string text;
  bool cut = false;  // the keyword was longer than a cell holds; the rest is dropped
};

[[nodiscard]] XlsxCellText xlsxCellText(std::string_view bytes);

}  // namespace quorvane::library
