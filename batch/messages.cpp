/*
 * Formats the batch program's standard-error lines through the translation helpers: plain
 * messages, the progress line built from crawl status and fetch counts, and the closing list of
 * failed keywords split by cause.
 */
#include "batch/messages.h"

#include <algorithm>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "files/counts_text.h"
#include "i18n/translate.h"

namespace quorvane::batch {

using cli::printable;
using cli::standardError;
using files::withThousands;
using i18n::_f;
using i18n::_n;

void say(const std::string& line) { cli::sayLine(kProgram, line); }

std::string inUseMessage(const std::string& outputName) {
  return _f("{0} is being written by another quorvane-batch run; let it end, or choose another --output", outputName);
}

std::string progressText(const mining::CrawlStatus& status, const mining::KeywordFetcher::Counts& counts,
                         std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Before any time has elapsed the rate is 0 rather than a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(counts.requestsSent) / seconds : 0.0;
  std::string line = _f("depth {0}: {1} keywords, {2} left at this depth, {3} requests/s, {4} failed", status.depth,
                        withThousands(status.written), withThousands(status.leftAtDepth), files::oneDecimal(rate),
                        withThousands(status.failures));
  // The refusal and slow-down parts appear only once the service has pushed back, so an
  // undisturbed run's line stays short.
  if (counts.refusals > 0) line += _f(", {0} refused", withThousands(counts.refusals));
  if (counts.slowedTo) line += _f(", slowed to {0} requests/s", files::oneDecimal(*counts.slowedTo));
  return line;
}

void sayFailed(const std::vector<std::string>& failed, std::uint64_t refused, int retries) {
  const std::uint64_t all = failed.size();
  const int strikes = mining::kStrikesToFail;
  // Capping refused at the number of failed keywords keeps all - refused from wrapping below zero.
  // The three cases then pick the message: none refused, all refused, or a mix. For example, 5
  // failed with 2 refused reads "3 after retries, 2 refused".
  refused = std::min(refused, all);
  if (refused == 0) {
    say(_n("{0} keyword failed after {1} retries:", "{0} keywords failed after {1} retries:", all, all, retries));
  } else if (refused == all) {
    say(_n("{0} keyword failed, refused {1} times while the service answered others:",
           "{0} keywords failed, refused {1} times while the service answered others:", all, all, strikes));
  } else {
    say(_n("{0} keyword failed: {1} after {2} retries, {3} refused {4} times while the service answered others:",
           "{0} keywords failed: {1} after {2} retries, {3} refused {4} times while the service answered others:",
           all, all, all - refused, retries, refused, strikes));
  }
  for (const std::string& keyword : failed) {
    static_cast<void>(standardError().write("  " + printable(keyword) + "\n"));
  }
}

}  // namespace quorvane::batch
