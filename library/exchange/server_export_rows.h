#pragma once

// The rows of an export from a library on a PostgreSQL server, as
// exportRows gives them from a file: the same filters, order and parents,
// the figures and --under in SQL with bound parameters, the text filters and
// the writer shared with the file (writeExportRows). One read transaction
// (REPEATABLE READ, READ ONLY) sees the library as it was when the export
// began while miners write to it; the rows come through a cursor a few
// thousand at a time, so that a library of millions of keywords is never
// held at once, and each keyword's parent comes with its row.

#include <optional>

#include "library/exchange/export_rows.h"
#include "library/postgres.h"

namespace quorvane::library {

// Writes the rows into `writer` (not finished here), but those of keywords
// holding one of the library's stored negative words. Throws LibraryError
// (postgres::ServerError); nothing when the progress callback stopped it.
[[nodiscard]] std::optional<ExportCounts> exportServerRows(postgres::Connection& server, const ExportFilter& filter,
                                                           ExportOrder order, ExportWriter& writer,
                                                           const ExportProgress& progress);

}  // namespace quorvane::library
