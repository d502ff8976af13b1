#pragma once

// The rows of an export: every keyword of the library that passes the
// filters, with its parent and latest volume figures, streamed from one read
// transaction (a miner may write meanwhile; the export sees the library as it
// was when it began). The cheap filters (figures, --under) run in SQLite with
// bound parameters; the text filters run here on each row, on the keyword's
// stored key, which is already normalised.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/exchange/export_writer.h"
#include "library/sqlite.h"

namespace quorvane::library {

enum class ExportOrder {
  Recorded,   // as recorded: the order keywords entered the library
  Keyword,    // by the normalised text, byte order
  Total,      // largest total first, keywords without figures last
  Today,      // largest today first, keywords without figures last
  FirstSeen,  // earliest first
};

struct ExportFilter {
  std::vector<std::string> excludedWords;  // normalised: a keyword holding one is left out
  std::vector<std::string> containedTexts;  // normalised: a keyword must hold each
  std::optional<std::int64_t> minTotal;    // keywords without figures are left out
  std::optional<std::int64_t> minToday;
  std::optional<std::size_t> maxLength;    // characters (code points) of the shown form
  std::optional<std::string> underKey;     // the key of the keyword whose descendants are kept (itself too)
};

struct ExportCounts {
  std::uint64_t read = 0;     // keywords looked at
  std::uint64_t written = 0;  // keywords that passed every filter
};

// Called every few thousand keywords read; returns false to stop the export.
using ExportProgress = std::function<bool(const ExportCounts&)>;

// Writes the rows into `writer` (not finished here), but those of keywords
// holding one of the library's stored negative words, as if the filter
// excluded them too. Throws LibraryError.
// Returns nothing when the progress callback stopped it.
[[nodiscard]] std::optional<ExportCounts> exportRows(Database& database, const ExportFilter& filter,
                                                     ExportOrder order, ExportWriter& writer,
                                                     const ExportProgress& progress);

// The rows of the keywords `ids`, in that order, as exportRows writes them
// (ids not in the library, and keywords a stored negative word hides, are
// left out), from one read transaction; the
// progress callback counts them as read. Throws LibraryError; nothing when
// the progress callback stopped it.
[[nodiscard]] std::optional<ExportCounts> exportRowsById(Database& database, const std::vector<std::int64_t>& ids,
                                                         ExportWriter& writer, const ExportProgress& progress);

// The parent an export shows for a keyword: of the keywords whose answers
// hold it, the one seen first (then the lower id); empty for a seed or an
// imported keyword. One indexed search per keyword.
class ParentLookup {
 public:
  explicit ParentLookup(Database& database);
  // Valid until the next call. The statement is reset before it returns,
  // so that no read stays open between calls.
  [[nodiscard]] std::string_view parentOf(std::int64_t keyword);

 private:
  Statement m_statement;
  std::string m_parent;
};

// Characters of UTF-8 text; each byte of a bad sequence counts as one (it
// shows as one replacement character).
[[nodiscard]] std::size_t characterCount(std::string_view text);

}  // namespace quorvane::library
