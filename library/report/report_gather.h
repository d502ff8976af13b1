#pragma once

// Gathers what the report shows from a keyword library: the summary and
// every keyword with its parent, its latest figures and its history. Roots
// and groups are computed elsewhere from the same rows; the caller fills
// them, the title and the time the report was made.

#include <string>
#include <vector>

#include "library/report/report_data.h"
#include "library/sqlite.h"

namespace quorvane::library {

// Keywords holding one of the library's stored negative words are not in
// it. Reads the library in one read transaction (a consistent picture while a
// miner writes), two statements streamed side by side. Throws LibraryError.
// `excludedKeys` (normalised) leave out more keywords the same way.
[[nodiscard]] ReportData gatherReport(Database& database, const std::vector<std::string>& excludedKeys = {});

}  // namespace quorvane::library
