#pragma once

// The report page as the files of library/report/page/ hold it, byte for
// byte, compiled in at build time (page/embed_page.cmake) so that the
// program needs no file beside it. report.html holds the page with a
// double-braced name where the rest goes: {{lang}} its language tag,
// {{style}} report.css, {{data}} the data, {{script}} texts.js then
// report.js.

#include <string_view>

namespace quorvane::library {

extern const std::string_view kReportPageHtml;
extern const std::string_view kReportPageCss;
extern const std::string_view kReportPageTexts;
extern const std::string_view kReportPageScript;

}  // namespace quorvane::library
