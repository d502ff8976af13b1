// quorvane-library history on a library on a PostgreSQL server: a keyword's
// figures day by day, shown as for a file (info_commands.cpp).

#include "library_tool/subcommands.h"

#include <cstdio>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "cli/terminal_text.h"
#include "files/counts_text.h"
#include "i18n/translate.h"
#include "library/exchange/server_keyword_reads.h"
#include "library/server_library.h"
#include "text/keyword_key.h"

namespace quorvane::library {

using cli::inQuotes;
using files::signedWithThousands;
using i18n::_;
using i18n::_f;

int runServerHistory(const LibraryOptions& options) {
  if (!isUtf8Argument(options.keyword, _("keyword"))) return kExitFailed;
  ServerLibrary library = openServerLibrary(options.library, OpenMode::ReadOnly, "read");
  // The keyword and its days as one state of the library.
  postgres::ReadTransaction transaction(library.connection);
  const auto record = findServerKeyword(library.connection, text::normaliseKeyword(options.keyword));
  if (!record) {
    say(_f("{0} is not in {1}", inQuotes(options.keyword), libraryName(options)));
    return kExitFailed;
  }
  std::string table = cli::paddedTo(_("day"), 16) + cli::paddedTo(_("today"), 14) + _("total") + "\n";
  int days = 0;
  forEachServerDay(library.connection, record->id, [&](const DayFigures& figures) {
    char line[96];
    std::snprintf(line, sizeof line, "%-10.10s %12s  %12s\n", std::string(figures.day).c_str(),
                  signedWithThousands(figures.today).c_str(), signedWithThousands(figures.total).c_str());
    table += line;
    ++days;
  });
  transaction.end();
  if (days == 0) {
    say(_f("no volume figures recorded for {0}", inQuotes(record->shown)));
    return kExitDone;
  }
  return cli::standardOutput().write(table) ? kExitDone : kExitFailed;
}

}  // namespace quorvane::library
