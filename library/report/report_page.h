#pragma once

// The report page around its data: the head (styles, up to the opening of
// the data's script element) and the tail (the code that draws the page).

#include <string_view>

namespace quorvane::library {

extern const std::string_view kReportPageHead;
extern const std::string_view kReportPageTail;

}  // namespace quorvane::library
