#pragma once

// The rows of an export: every keyword of the library that passes the
// filters, with its parent and latest volume figures, streamed from one read
// transaction (a miner may write meanwhile; the export sees the library as it
// was when it began). The cheap filters (figures, --under) run in SQLite with
// bound parameters; the text filters run here on each row, on the keyword's
// stored key, which is already normalised. A library on a server gives its
// rows through the same ExportRowSource (server_export_rows.h), so that both
// stores share the text filters and the writers.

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

// A keyword as a library store gives it to an export, before the text
// filters. The texts are valid until the source's next call.
struct StoredExportRow {
  std::int64_t id = 0;
  std::string_view key;    // normalised
  std::string_view shown;
  std::int64_t firstSeen = 0;
  std::int64_t lastSeen = 0;
  bool hasVolume = false;  // the latest figures, when set
  std::string_view volumeDay;
  std::int64_t today = 0;
  std::int64_t total = 0;
};

// The ORDER BY of an export's statement, over keyword k and its latest
// volume v: the same SQL in SQLite and on a server.
[[nodiscard]] std::string_view exportOrderClause(ExportOrder order);

// Where an export's keywords come from: a library file or a library on a
// server. A source runs the filters its store runs well (figures, --under)
// and the order; the text filters, the stored negative words and the writer
// are the same for every source (writeExportRows).
class ExportRowSource {
 public:
  virtual ~ExportRowSource() = default;
  // The keys of the library's stored negative words, read as the rows are.
  [[nodiscard]] virtual std::vector<std::string> negativeWordKeys() = 0;
  // The next keyword in the export's order; nullptr after the last.
  [[nodiscard]] virtual const StoredExportRow* next() = 0;
  // The parent of the keyword next() gave last (as ParentLookup tells it),
  // asked only for keywords that pass every filter.
  [[nodiscard]] virtual std::string_view parent() = 0;
};

// Writes the source's rows that pass the text filters of `filter` and hide
// none of the stored negative words into `writer` (not finished here).
// Throws what the source throws; nothing when the progress callback stopped it.
[[nodiscard]] std::optional<ExportCounts> writeExportRows(ExportRowSource& source, const ExportFilter& filter,
                                                          ExportWriter& writer, const ExportProgress& progress);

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
