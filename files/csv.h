#pragma once

// CSV as spreadsheet programs open it without asking: UTF-8 with a byte-order
// mark, CR LF after each row, and a field quoted when it holds a comma, a
// quote or a line end, its quotes doubled.

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::files {

inline constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

// The field as it stands in a row, quoted when it needs to be.
void appendCsvField(std::string& row, std::string_view field);

// The fields separated by commas, then CR LF.
void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);

}  // namespace quorvane::files
