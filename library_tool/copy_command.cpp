// quorvane-library copy: a whole library from a file or a server into a new
// or empty one, or merged into one that holds keywords.

#include "library_tool/subcommands.h"

#include <chrono>

#include "cli/platform.h"
#include "cli/status_line.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/library_copy.h"
#include "library/server_address.h"

namespace quorvane::library {
namespace {

using cli::StatusLine;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;

// A name that isServerAddress accepts becomes an address with an empty path; any other name is a
// file, its path converted from the UTF-8 argument, with the address left empty.
LibraryPlace placeOf(const std::string& name) {
  if (isServerAddress(name)) return {name, {}};
  return {{}, files::pathFromUtf8(name)};
}

// Counts reach withThousands as unsigned values, written with thousands separators as in "1,000".
std::string count(std::int64_t n) { return withThousands(static_cast<std::uint64_t>(n)); }

// One progress line per stage. The Volumes stage reports its rows field as days of figures and the
// Answers stage as answer rows; only the Keywords stage has a total to show.
std::string progressText(const CopyProgress& progress) {
  switch (progress.stage) {
    case CopyStage::Keywords:
      return _f("copy: {0} of {1} keywords", count(progress.keywords), count(progress.total));
    case CopyStage::Answers:
      return _f("copy: {0} keywords, {1} answer rows", count(progress.keywords), count(progress.rows));
    case CopyStage::Volumes:
      return _f("copy: {0} keywords, {1} days of figures", count(progress.keywords), count(progress.rows));
  }
  // Reached only for a stage value outside the three cases; an empty line is shown then.
  return {};
}

// "1,000 answer rows, 2,000 days of figures, 3 negative words and 2 settings".
std::string restText(const CopyCounts& counts) {
  return _f("{0} answer rows, {1} days of figures, {2} negative words and {3} settings", count(counts.answerRows),
            count(counts.volumeDays), count(counts.negativeWords), count(counts.settings));
}

}  // namespace

// Copies options.library into options.target, with a progress line on a terminal, then reports
// what was copied or merged and how long it took.
int runCopy(const LibraryOptions& options) {
  const LibraryPlace from = placeOf(options.library);
  const LibraryPlace to = placeOf(options.target);
  const auto start = std::chrono::steady_clock::now();
  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  cli::installStopHandlers();
  CopyOptions copy;
  copy.merge = options.merge;
  // Returning false asks copyLibrary to stop, which it reports by throwing CopyStopped; the line
  // is redrawn only when the status line says it is due.
  copy.onProgress = [&status](const CopyProgress& progress) {
    if (cli::stopRequested()) return false;
    if (status.due()) status.show(progressText(progress));
    return true;
  };
  CopyCounts counts;
  // Failures other than these two, such as a LibraryError, are not caught here and leave runCopy
  // as exceptions.
  try {
    counts = copyLibrary(from, to, copy);
  } catch (const TargetNotEmpty& error) {
    // The progress line is cleared before each message, so the two never share a terminal line.
    status.clear();
    // The first argument picks the singular or plural form; the placeholders count from the
    // argument after it, so {0} is the count text and {1} the target's name.
    say(_n("{1} already holds {0} keyword, so nothing was copied: copy into a new file or a database without a "
           "library, or give --merge to merge into it",
           "{1} already holds {0} keywords, so nothing was copied: copy into a new file or a database without a "
           "library, or give --merge to merge into it",
           static_cast<std::uint64_t>(error.keywords()), count(error.keywords()), placeName(to)));
    return kExitFailed;
  } catch (const CopyStopped&) {
    status.clear();
    say(_f("stopped: nothing was copied, {0} is as it was", placeName(to)));
    return kExitStopped;
  }
  status.clear();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // No keyword met an existing one, so the summary reads as a plain copy even when --merge was
  // given.
  if (counts.keywordsMerged == 0) {
    say(_n("copied {0} keyword, {1} from {2} to {3} in {4}", "copied {0} keywords, {1} from {2} to {3} in {4}",
           static_cast<std::uint64_t>(counts.keywordsAdded), count(counts.keywordsAdded), restText(counts),
           placeName(from), placeName(to), secondsText(seconds)));
  } else {
    // Here {0} is the added count, {1} the merged, {2} and {3} the two places, {4} the rest and
    // {5} the replaced answers: with 5 added and 3 merged it starts "merged FROM into TO: 5 new
    // keywords, 3 already there".
    say(_n("merged {2} into {3}: {0} new keyword, {1} already there ({5} answers replaced by newer ones), {4}",
           "merged {2} into {3}: {0} new keywords, {1} already there ({5} answers replaced by newer ones), {4}",
           static_cast<std::uint64_t>(counts.keywordsAdded), count(counts.keywordsAdded),
           count(counts.keywordsMerged), placeName(from), placeName(to), restText(counts),
           count(counts.answersReplaced)));
  }
  return kExitDone;
}

}  // namespace quorvane::library
