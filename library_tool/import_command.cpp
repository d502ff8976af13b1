// quorvane-library import: keyword lists into a library, made when missing.

#include "library_tool/subcommands.h"

#include "cli/platform.h"
#include "cli/status_line.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/clock.h"
#include "library/exchange/keyword_list.h"
#include "library/library_file.h"

namespace quorvane::library {

using cli::StatusLine;
using files::withThousands;
using i18n::_f;
using i18n::_n;

int runImport(const LibraryOptions& options) {
  // Every list is looked at before the library is touched: a list that is
  // no keyword list imports nothing, and a new library is not made for it.
  for (const std::string& list : options.lists) {
    const std::string error = checkKeywordList(files::pathFromUtf8(list));
    if (!error.empty()) {
      say(_f("cannot read {0}: {1}", list, error));
      return kExitFailed;
    }
  }
  Database database = openLibrary(files::pathFromUtf8(options.library), OpenMode::CreateIfMissing, "import into");
  KeywordImport import(database, nowSeconds());
  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  cli::installStopHandlers();
  bool stopped = false;
  for (const std::string& list : options.lists) {
    const std::string error = readKeywordList(files::pathFromUtf8(list), [&](std::string_view keyword) {
      import.add(keyword);
      if (status.due()) {
        status.show(_f("import: {0}", importCounts(import.counts())));
      }
      stopped = cli::stopRequested();
      return !stopped;
    });
    if (!error.empty()) {
      status.clear();
      import.commit();
      say(_f("cannot read {0}: {1}", list, error));
      const ImportCounts& kept = import.committed();
      if (kept.added + kept.known > 0) {
        say(_f("the lists before it are in the library: {0}", importCounts(kept)));
      }
      return kExitFailed;
    }
    if (stopped) break;
    import.commit();
  }
  status.clear();
  if (stopped) {
    // What was read of the list so far is kept: its keywords are in the
    // library, and importing the list again adds only the rest.
    import.commit();
    say(_f("stopped: {0}", importCounts(import.committed())));
    return kExitStopped;
  }
  const ImportCounts& counts = import.committed();
  say(_n("{0} new keyword, {1} already in {2}", "{0} new keywords, {1} already in {2}", counts.added,
         withThousands(counts.added), withThousands(counts.known), options.library));
  return kExitDone;
}

}  // namespace quorvane::library
