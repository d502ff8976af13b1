// quorvane-library report: the HTML page of a library's keywords, roots and groups.

#include "library_tool/subcommands.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/platform.h"
#include "cli/status_line.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/library_file.h"
#include "library/report/report_build.h"
#include "library/report/report_html.h"
#include "library/roots/root_setup.h"

namespace quorvane::library {

using cli::StatusLine;
using files::withThousands;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

// Every early return before the status line (excluded keys that cannot be collected, or a target
// that is the library itself) gives exit code 1 without touching the output file.
int runReport(const LibraryOptions& options) {
  std::vector<std::string> excludedKeys;
  if (!collectExcluded(options, excludedKeys)) return kExitFailed;
  const std::unique_ptr<roots::RootSetup> setup = makeRootSetup(options);
  const fs::path libraryPath = files::pathFromUtf8(options.library);
  const fs::path target = files::pathFromUtf8(*options.output);
  Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "report");
  std::error_code error;
  // With the error_code overload, a target that does not exist yet sets the error and compares as
  // not equivalent, so writing goes on; only two names for the same existing file stop the report
  // here.
  if (fs::equivalent(target, libraryPath, error)) {
    say(_f("cannot write {0}: it is the library itself", *options.output));
    return kExitFailed;
  }

  // The live status line is drawn only when standard error is a terminal and --quiet is off;
  // otherwise the progress messages below are skipped.
  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  cli::installStopHandlers();
  if (status.live()) status.show(_f("report: reading {0}", options.library));
  std::optional<ReportData> built =
      buildReport(database, libraryPath, *setup, options.minKeywords, [&](std::uint64_t done, std::uint64_t total) {
        if (status.due()) status.show(_f("report: {0} of {1} keywords cut", withThousands(done), withThousands(total)));
        return !cli::stopRequested();
      }, excludedKeys);
  // A stopped build writes nothing at all and exits with 130.
  if (!built) {
    status.clear();
    say(_f("stopped: {0} is not written", *options.output));
    return kExitStopped;
  }
  const ReportData& data = *built;
  if (status.live()) status.show(_f("report: writing {0}", *options.output));
  writeReportFile(data, target, options.language);
  status.clear();
  say(_f("{0}, {1} and {2} written to {3}, {4}",
         _n("{0} keyword", "{0} keywords", data.keywords.size(), withThousands(data.keywords.size())),
         _n("{0} root", "{0} roots", data.roots.size(), withThousands(data.roots.size())),
         _n("{0} group", "{0} groups", data.groups.size(), withThousands(data.groups.size())), *options.output,
         secondsText(status.elapsedSeconds())));
  return kExitDone;
}

}  // namespace quorvane::library
