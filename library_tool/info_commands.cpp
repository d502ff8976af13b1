// quorvane-library history: a keyword's figures day by day.

#include "library_tool/subcommands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "cli/terminal_text.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/library_info.h"
#include "library/library_file.h"
#include "text/keyword_key.h"

namespace quorvane::library {

using cli::inQuotes;
using files::signedWithThousands;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

// History read from a library file only: it looks up the normalised keyword, builds the whole day
// table, then writes it at once or says there are no figures.
int runHistory(const LibraryOptions& options) {
  if (!isUtf8Argument(options.keyword, _("keyword"))) return kExitFailed;
  Database database = openLibrary(files::pathFromUtf8(options.library), OpenMode::ReadOnly, "read");
  const auto record = findKeyword(database, text::normaliseKeyword(options.keyword));
  if (!record) {
    // The library is named by the argument as given.
    say(_f("{0} is not in {1}", inQuotes(options.keyword), options.library));
    return kExitFailed;
  }
  std::string table = cli::paddedTo(_("day"), 16) + cli::paddedTo(_("today"), 14) + _("total") + "\n";
  int days = 0;
  forEachDay(database, record->id, [&](const DayFigures& figures) {
    char line[96];
    // Days are cut or padded to 10 characters, and each figure is right-aligned in 12.
    std::snprintf(line, sizeof line, "%-10.10s %12s  %12s\n", std::string(figures.day).c_str(),
                  signedWithThousands(figures.today).c_str(), signedWithThousands(figures.total).c_str());
    table += line;
    ++days;
  });
  // No days: only the message is printed, and the command still ends as done.
  if (days == 0) {
    say(_f("no volume figures recorded for {0}", inQuotes(record->shown)));
    return kExitDone;
  }
  // A failed write to standard output gives kExitFailed.
  return cli::standardOutput().write(table) ? kExitDone : kExitFailed;
}

}  // namespace quorvane::library
