#pragma once

// Everything the report page shows, read from a library: its keywords (with
// parents, figures and history), and the roots and groups cut from those
// very rows, so that the page's figures agree (the groups' sizes add up to
// its keyword count).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/report/report_data.h"
#include "library/roots/root_setup.h"
#include "library/sqlite.h"

namespace quorvane::library {

// Called every few thousand keywords cut, with the count so far and in
// all; returns false to stop.
using ReportProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The page's data for the library at `libraryPath` (its file name is the
// title; the day it is made, the time made), without the keywords holding
// one of `excludedKeys` (normalised) or a stored negative word. Nothing when
// stopped. Throws LibraryError.
[[nodiscard]] std::optional<ReportData> buildReport(Database& database, const std::filesystem::path& libraryPath,
                                                    const roots::RootSetup& setup, std::size_t minKeywords,
                                                    const ReportProgress& progress,
                                                    const std::vector<std::string>& excludedKeys = {});

}  // namespace quorvane::library
