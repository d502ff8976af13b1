#pragma once

// The library's keywords as the rows roots and groups are computed from:
// each keyword's shown text with its latest figures (0 and 0 when it has
// none), streamed from one read transaction into a RootIndex, which keeps
// only what the computations need.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/roots/root_index.h"
#include "library/sqlite.h"

namespace quorvane::library {

// Called every few thousand keywords with the count so far; returns false
// to stop.
using RootRowsProgress = std::function<bool(std::uint64_t keywordsRead)>;

// Adds every keyword, in the order they entered the library, but those
// holding one of the library's stored negative words or one of
// `excludedKeys` (normalised, as ExportFilter::excludedWords). Throws
// LibraryError; false when the progress callback stopped it.
[[nodiscard]] bool addLibraryKeywords(Database& database, roots::RootIndex& index, const RootRowsProgress& progress,
                                      const std::vector<std::string>& excludedKeys = {});

// Adds the keywords `ids`, in that order (ids not in the library, and
// keywords a stored negative word hides, are left out); the callback counts ids looked at. Throws LibraryError; false when
// the progress callback stopped it.
[[nodiscard]] bool addKeywordsById(Database& database, const std::vector<std::int64_t>& ids, roots::RootIndex& index,
                                   const RootRowsProgress& progress);

}  // namespace quorvane::library
