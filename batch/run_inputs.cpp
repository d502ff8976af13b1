/*
 * Gathers and checks a run's inputs before anything is written: seeds from the SEED arguments and
 * then from a seeds file, the negative words, the service host from the option or the environment,
 * and the fetch settings. Each collector reports its first problem through say and then gives an
 * empty or not-ok result, so callers must check ok or has_value before going on. planDifference
 * compares a recorded crawl plan with the current one, field by field, and names only the first
 * difference it finds.
 */
#include "batch/run_inputs.h"

#include <cstdlib>
#include <iterator>

#include "batch/messages.h"
#include "cli/negative_word_options.h"
#include "files/word_list_file.h"
#include "i18n/translate.h"
#include "service/keyword_service.h"

namespace quorvane::batch {

using i18n::_;
using i18n::_f;

Seeds collectSeeds(const BatchOptions& options) {
  Seeds collected;
  for (const std::string& argument : options.seedArguments) {
    // One invalid argument ends the whole collection: seeds gathered so far are returned, but ok
    // stays false.
    if (!files::isValidUtf8(argument)) {
      say(_f("seed \"{0}\" is not UTF-8 text", cli::printable(argument)));
      return collected;
    }
    // Empty arguments are skipped silently rather than rejected.
    if (!argument.empty()) collected.seeds.push_back(argument);
  }
  if (options.seedsFile) {
    const std::string& path = *options.seedsFile;
    // "-" changes only the wording of messages; readSeedsFile still gets the path as given.
    const std::string shownPath = path == "-" ? _("standard input") : path;
    files::SeedsReading reading = files::readSeedsFile(path);
    if (!reading.error.empty()) {
      say(_f("cannot read seeds from {0}: {1}", shownPath, reading.error));
      return collected;
    }
    // The file's seeds are moved in after the arguments' seeds, keeping that order; duplicates are
    // not removed here.
    collected.seeds.insert(collected.seeds.end(), std::make_move_iterator(reading.seeds.begin()),
                           std::make_move_iterator(reading.seeds.end()));
  }
  // Also reached when every argument was empty and the file held no keyword.
  if (collected.seeds.empty()) {
    say(options.seedsFile ? _f("no seeds: {0} holds no keyword and no SEED is given", *options.seedsFile)
                          : _("no seeds: give SEED arguments or --seeds FILE (see --help)"));
    return collected;
  }
  collected.ok = true;
  return collected;
}

std::optional<std::vector<std::string>> collectNegativeWords(const BatchOptions& options) {
  cli::NegativeWordsReading reading = cli::readNegativeWords(options.excludeWords, options.excludeFiles);
  if (!reading.error.empty()) {
    say(reading.error);
    return std::nullopt;
  }
  return std::move(reading.words);
}

std::optional<std::string> chooseHost(const BatchOptions& options) {
  std::string host(kDefaultServiceHost);
  std::string from;
  if (options.host) {
    host = *options.host;
    from = "--host";
  } else if (const char* fromEnvironment = std::getenv(kServiceHostVariable);
             fromEnvironment != nullptr && *fromEnvironment != '\0') {
    host = fromEnvironment;
    from = kServiceHostVariable;
  }
  if (!isServiceHost(host)) {
    say(_f("unusable service host \"{0}\" (from {1}): give host or host:port", cli::printable(host), from));
    return std::nullopt;
  }
  return host;
}

std::string planDifference(const mining::CrawlPlan& recorded, const mining::CrawlPlan& now) {
  // Fields are checked in a fixed order, so only the first difference is reported; when both the
  // seeds and the depth differ, only the seeds are named.
  if (recorded.seeds != now.seeds) return _("the seeds differ from the interrupted run's");
  if (recorded.depth != now.depth) {
    return _f("--depth is {0}, the interrupted run had {1}", now.depth, recorded.depth);
  }
  if (recorded.volumes != now.volumes) {
    return recorded.volumes ? _("the interrupted run had --volumes") : _("the interrupted run had no --volumes");
  }
  if (recorded.limit != now.limit) {
    // The message is worded from the recorded run's side: "had --limit N", or "had no --limit"
    // when only the current run sets one.
    return recorded.limit ? _f("the interrupted run had --limit {0}", *recorded.limit)
                          : _("the interrupted run had no --limit");
  }
  return {};
}

mining::FetchSettings fetchSettings(const BatchOptions& options, std::string host) {
  mining::FetchSettings settings;
  settings.host = std::move(host);
  settings.pause = std::chrono::milliseconds{options.pauseMs};
  settings.retries = options.retries;
  settings.backoff = std::chrono::milliseconds{options.backoffMs};
  settings.jobs = options.jobs;
  settings.rate = options.rate;
  settings.giveUp = std::chrono::seconds{options.giveUpSeconds};
  // newConnections selects one connection per request; otherwise connections are kept alive.
  settings.connections = options.newConnections ? Connections::perRequest : Connections::keptAlive;
  return settings;
}

}  // namespace quorvane::batch
