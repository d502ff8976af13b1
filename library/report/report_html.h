#pragma once

// The HTML report: one self-contained page, data and code inline, that any
// current browser opens from a file on Linux or Windows and that loads
// nothing from anywhere (its Content-Security-Policy forbids it too). The
// keyword table is drawn one page of rows at a time from the embedded data,
// so a library of 100,000 keywords stays quick to open.

#include <filesystem>
#include <ostream>
#include <string_view>

#include "library/report/report_data.h"

namespace quorvane::library {

// The languages the page speaks: its headings, labels, buttons and the way
// it writes figures. The data (keywords, roots, groups) is shown as it is
// in either.
enum class ReportLanguage { Chinese, English };

// The page's language tag ("zh-CN", "en"): its lang attribute, which picks
// the page's texts.
[[nodiscard]] std::string_view languageTag(ReportLanguage language);

// Writes the page for `data` to `out` as UTF-8. The stream's state tells
// whether every byte was written; nothing is thrown for a stream error.
void writeReport(const ReportData& data, std::ostream& out, ReportLanguage language);

// Writes the page to `file`: to a new file beside it first, put in its place
// only once complete, so a failed write (a full disk) leaves an earlier
// report as it was and no half page. Throws LibraryError
// ("cannot write report.html: No space left on device").
void writeReportFile(const ReportData& data, const std::filesystem::path& file, ReportLanguage language);

}  // namespace quorvane::library
