// quorvane-library history: a keyword's figures day by day, from a file or
// from a library on a PostgreSQL server.

#include "library_tool/subcommands.h"

#include <cstdio>
#include <functional>
#include <string>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "cli/terminal_text.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/library_info.h"
#include "library/exchange/server_keyword_reads.h"
#include "library/library_file.h"
#include "library/server_address.h"
#include "library/server_library.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

using cli::inQuotes;
using files::signedWithThousands;
using i18n::_;
using i18n::_f;

using DayVisitor = std::function<void(const DayFigures&)>;

// The keyword's table of figures, a line a day, or a word that it has none.
int printHistory(const KeywordRecord& record, const std::function<void(const DayVisitor&)>& forEachDay) {
  // The header cells are padded to 16 and 14 to sit over the day, today and total columns of each
  // line.
  std::string table = cli::paddedTo(_("day"), 16) + cli::paddedTo(_("today"), 14) + _("total") + "\n";
  int days = 0;
  forEachDay([&](const DayFigures& figures) {
    char line[96];
    // Each day is cut or padded to 10 characters and the two figures are right-aligned in 12; a
    // line longer than the 96-byte buffer is truncated by snprintf.
    std::snprintf(line, sizeof line, "%-10.10s %12s  %12s\n", std::string(figures.day).c_str(),
                  signedWithThousands(figures.today).c_str(), signedWithThousands(figures.total).c_str());
    table += line;
    ++days;
  });
  // The whole table is built before anything is written, so a keyword without days prints only the
  // message and still counts as done.
  if (days == 0) {
    say(_f("no volume figures recorded for {0}", inQuotes(record.shown)));
    return kExitDone;
  }
  // A failed write to standard output makes the command fail.
  return cli::standardOutput().write(table) ? kExitDone : kExitFailed;
}

int notInLibrary(const LibraryOptions& options) {
  say(_f("{0} is not in {1}", inQuotes(options.keyword), libraryName(options)));
  return kExitFailed;
}

}  // namespace

int runHistory(const LibraryOptions& options) {
  if (!isUtf8Argument(options.keyword, _("keyword"))) return kExitFailed;
  // Lookups use the normalised key; messages show the keyword as typed.
  const std::string key = text::normaliseKeyword(options.keyword);
  if (isServerAddress(options.library)) {
    ServerLibrary library = openServerLibrary(options.library, OpenMode::ReadOnly, "read");
    // The keyword and its days as one state of the library.
    postgres::ReadTransaction transaction(library.connection);
    const auto record = findServerKeyword(library.connection, key);
    if (!record) return notInLibrary(options);
    // The day visitor runs inside printHistory while the transaction and the connection are still
    // open.
    return printHistory(*record,
                        [&](const DayVisitor& onDay) { forEachServerDay(library.connection, record->id, onDay); });
  }
  // Any name that is not a server address is taken as a library file.
  Database database = openLibrary(files::pathFromUtf8(options.library), OpenMode::ReadOnly, "read");
  const auto record = findKeyword(database, key);
  if (!record) return notInLibrary(options);
  return printHistory(*record, [&](const DayVisitor& onDay) { forEachDay(database, record->id, onDay); });
}

}  // namespace quorvane::library
