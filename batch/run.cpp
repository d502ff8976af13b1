#include "batch/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/console.h"
#include "mining/crawl.h"
#include "cli/csv.h"
#include "cli/negative_word_options.h"
#include "mining/fetch.h"
#include "mining/library_source.h"
#include "batch/options.h"
#include "cli/platform.h"
#include "cli/counts_text.h"
#include "cli/status_line.h"
#include "batch/recorded_source.h"
#include "batch/resume_record.h"
#include "cli/word_list_file.h"
#include "i18n/translate.h"
#include "library/keyword_store.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "service/http_get.h"
#include "service/keyword_service.h"
#include "text/keyword_key.h"

namespace quorvane::batch {
namespace {

using cli::appendCsvRow;
using cli::installStopHandlers;
using cli::isTerminal;
using cli::isValidUtf8;
using cli::kCsvByteOrderMark;
using cli::openFile;
using cli::pathFromUtf8;
using cli::printable;
using cli::readSeedsFile;
using cli::sayLine;
using cli::SeedsReading;
using cli::StatusLine;
using cli::standardError;
using cli::summaryLine;
using cli::withThousands;
using cli::syncFile;
using cli::TextOutput;
using cli::useBinaryMode;
using cli::utf8OfPath;
using i18n::_;
using i18n::_f;
using i18n::_n;
using mining::crawl;
using mining::CrawlResult;
using mining::CrawlStatus;
using mining::FetchSettings;
using mining::KeywordRow;
using mining::LibrarySource;

namespace fs = std::filesystem;

constexpr const char* kProgram = "quorvane-batch";

// The output could not be written; what() says which and why.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void say(const std::string& line) { sayLine(kProgram, line); }

// The refusal when another run holds the output's record.
std::string inUseMessage(const std::string& outputName) {
  return _f("{0} is being written by another quorvane-batch run; let it end, or choose another --output", outputName);
}


// The CSV being written: the file of --output or standard output.
class CsvOutput {
 public:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  CsvOutput(std::FILE* stream, std::string name, std::unique_ptr<std::FILE, FileCloser> owned)
      : m_stream(stream), m_text(stream), m_name(std::move(name)), m_owned(std::move(owned)) {}

  // One whole row per write, flushed: a stop or a kill never leaves half a
  // row in the system's hands, and a reader of a pipe sees each row at once.
  void write(const std::string& bytes) {
    if (!m_text.write(bytes)) {
      throw OutputError(_f("cannot write {0}: {1}", m_name, std::strerror(errno)));
    }
  }

  void sync() {
    if (m_owned && !syncFile(m_stream)) throw OutputError(_f("cannot write {0}: {1}", m_name, std::strerror(errno)));
  }

  void close() {
    if (m_owned && std::fclose(m_owned.release()) != 0) {
      throw OutputError(_f("cannot write {0}: {1}", m_name, std::strerror(errno)));
    }
  }

 private:
  std::FILE* m_stream;
  TextOutput m_text;  // a console shows the rows as text
  std::string m_name;
  std::unique_ptr<std::FILE, FileCloser> m_owned;
};

struct Seeds {
  std::vector<std::string> seeds;
  bool ok = false;
};

Seeds collectSeeds(const BatchOptions& options) {
  Seeds collected;
  for (const std::string& argument : options.seedArguments) {
    if (!isValidUtf8(argument)) {
      say(_f("seed \"{0}\" is not UTF-8 text", printable(argument)));
      return collected;
    }
    if (!argument.empty()) collected.seeds.push_back(argument);
  }
  if (options.seedsFile) {
    const std::string& path = *options.seedsFile;
    const std::string shownPath = path == "-" ? _("standard input") : path;
    SeedsReading reading = readSeedsFile(path);
    if (!reading.error.empty()) {
      say(_f("cannot read seeds from {0}: {1}", shownPath, reading.error));
      return collected;
    }
    collected.seeds.insert(collected.seeds.end(), std::make_move_iterator(reading.seeds.begin()),
                           std::make_move_iterator(reading.seeds.end()));
  }
  if (collected.seeds.empty()) {
    say(options.seedsFile ? _f("no seeds: {0} holds no keyword and no SEED is given", *options.seedsFile)
                          : _("no seeds: give SEED arguments or --seeds FILE (see --help)"));
    return collected;
  }
  collected.ok = true;
  return collected;
}

// The negative words of --exclude and --exclude-file, or nothing after saying
// why they cannot be read.
std::optional<std::vector<std::string>> collectNegativeWords(const BatchOptions& options) {
  cli::NegativeWordsReading reading = cli::readNegativeWords(options.excludeWords, options.excludeFiles);
  if (!reading.error.empty()) {
    say(reading.error);
    return std::nullopt;
  }
  return std::move(reading.words);
}

// The first bytes of every CSV this program writes.
void appendHeaderStart(std::string& out) {
  out += kCsvByteOrderMark;
  out += "keyword,depth,parent";
}

// True when the file holds nothing or begins as this program's CSV does:
// a run into a library writes its CSV anew each time, but never over a file
// it did not write.
bool isReplaceableOutput(const fs::path& path) {
  std::unique_ptr<std::FILE, CsvOutput::FileCloser> file(openFile(path, "rb"));
  if (!file) return false;
  std::string header;
  appendHeaderStart(header);
  std::string start(header.size(), '\0');
  const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
  return got == 0 || (got == start.size() && start == header);
}

// The service host in use, or nothing after saying why it is unusable.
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
    say(_f("unusable service host \"{0}\" (from {1}): give host or host:port", printable(host), from));
    return std::nullopt;
  }
  return host;
}

// What differs between the plan of the recorded run and this one; empty when
// nothing does.
std::string planDifference(const CrawlPlan& recorded, const CrawlPlan& now) {
  if (recorded.seeds != now.seeds) return _("the seeds differ from the interrupted run's");
  if (recorded.depth != now.depth) {
    return _f("--depth is {0}, the interrupted run had {1}", now.depth, recorded.depth);
  }
  if (recorded.volumes != now.volumes) {
    return recorded.volumes ? _("the interrupted run had --volumes") : _("the interrupted run had no --volumes");
  }
  if (recorded.limit != now.limit) {
    return recorded.limit ? _f("the interrupted run had --limit {0}", *recorded.limit)
                          : _("the interrupted run had no --limit");
  }
  return {};
}

// "depth 2: 1,885 keywords, 412 left at this depth, 9.8 requests/s, 0 failed",
// and when the service has pushed back ", 3 refused, slowed to 4.2 requests/s".
std::string progressText(const CrawlStatus& status, const KeywordFetcher::Counts& counts,
                         std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double rate = seconds > 0 ? static_cast<double>(counts.requestsSent) / seconds : 0.0;
  std::string line = _f("depth {0}: {1} keywords, {2} left at this depth, {3} requests/s, {4} failed", status.depth,
                        withThousands(status.written), withThousands(status.leftAtDepth), cli::oneDecimal(rate),
                        withThousands(status.failures));
  if (counts.refusals > 0) line += _f(", {0} refused", withThousands(counts.refusals));
  if (counts.slowedTo) line += _f(", slowed to {0} requests/s", cli::oneDecimal(*counts.slowedTo));
  return line;
}

// Names the keywords that failed, and why, in the order they failed.
void sayFailed(const std::vector<std::string>& failed, std::uint64_t refused, int retries) {
  const std::uint64_t all = failed.size();
  const int strikes = mining::kStrikesToFail;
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

void appendHeader(std::string& out, bool volumes) {
  out += kCsvByteOrderMark;
  if (volumes) {
    appendCsvRow(out, {"keyword", "depth", "parent", "today", "total"});
  } else {
    appendCsvRow(out, {"keyword", "depth", "parent"});
  }
}

FetchSettings fetchSettings(const BatchOptions& options, std::string host) {
  FetchSettings settings;
  settings.host = std::move(host);
  settings.pause = std::chrono::milliseconds{options.pauseMs};
  settings.retries = options.retries;
  settings.backoff = std::chrono::milliseconds{options.backoffMs};
  settings.jobs = options.jobs;
  settings.rate = options.rate;
  settings.giveUp = std::chrono::seconds{options.giveUpSeconds};
  settings.connections = options.newConnections ? Connections::perRequest : Connections::keptAlive;
  return settings;
}

class Run {
 public:
  Run(int argc, char** argv, BatchOptions options)
      : m_argc(argc), m_argv(argv), m_options(std::move(options)),
        m_progress(stderr, isTerminal(stderr) && !m_options.quiet) {}

  int execute() {
    const Seeds seeds = collectSeeds(m_options);
    if (!seeds.ok) return kExitBadInput;
    const auto host = chooseHost(m_options);
    if (!host) return kExitBadInput;
    m_fetcher.emplace(fetchSettings(m_options, *host), cli::stopRequested);

    m_plan.seeds = seeds.seeds;
    m_plan.depth = m_options.depth;
    m_plan.volumes = m_options.volumes;
    m_plan.limit = m_options.limit;
    const auto negativeWords = collectNegativeWords(m_options);
    if (!negativeWords) return kExitBadInput;
    m_negative = text::NegativeWords(*negativeWords);

    if (m_options.resume && !m_options.output && !m_options.library) {
      say(_("--resume needs the --output FILE of the interrupted run"));
      return kExitBadInput;
    }
    // From here on a stop ends the run in order. Before, the default action
    // ends the process at once, which is right while nothing is written
    // (and a terminal's Ctrl-C then also ends the reading of seeds from it).
    installStopHandlers();
    // With a library the CSV is optional, and the library is the run's
    // record: the same command goes on where a stopped or killed run ended.
    std::optional<CsvOutput> output;
    try {
      if (m_options.library) {
        if (!openLibrary()) return kExitBadInput;
      } else if (!openRecord()) {
        return kExitBadInput;
      }
      if (!m_options.library || m_options.output) {
        output = openOutput();
        if (!output) return kExitBadInput;
      }
    } catch (const RecordInUse&) {
      say(inUseMessage(*m_options.output));
      return kExitBadInput;
    } catch (const RecordError& error) {
      say(_f("resume record {0}", error.what()));
      return kExitBadInput;
    }

    try {
      return walk(output ? &*output : nullptr);
    } catch (const library::LibraryError& error) {
      // What was committed stays; the same command goes on from there.
      m_progress.clear();
      say(error.what());
      return kExitBadInput;
    } catch (const OutputError& error) {
      m_progress.clear();
      say(error.what());
    } catch (const RecordError& error) {
      m_progress.clear();
      say(_f("cannot write the resume record {0}", error.what()));
    } catch (const std::exception& error) {
      // Whatever else escaped the walk ends it in order, keeping what it wrote.
      m_progress.clear();
      say(_f("the run ended by an unexpected error: {0}", error.what()));
    }
    if (m_record) say(_f("what is written so far is kept; go on later with: {0}", resumeCommand(m_argc, m_argv)));
    return kExitBadInput;
  }

  [[nodiscard]] bool requestAbandoned() const { return m_fetcher && m_fetcher->requestAbandoned(); }

 private:
  // Makes or opens the record of a run into a file; false after saying why
  // the run cannot start. Standard output has no record.
  bool openRecord() {
    if (!m_options.output) return true;
    const std::string& outputName = *m_options.output;
    const fs::path output = pathFromUtf8(outputName);
    const fs::path recordPath = ResumeRecord::pathFor(output);
    if (ResumeRecord::inUse(recordPath)) {
      say(inUseMessage(outputName));
      return false;
    }
    std::error_code error;
    const bool outputExists = fs::exists(output, error);
    const bool recordExists = fs::exists(recordPath, error);
    if (!m_options.resume) {
      if (outputExists) {
        say(_f("{0} exists; it is never overwritten: choose another file, or add --resume to go on with an "
               "interrupted run into it",
               outputName));
        return false;
      }
      if (recordExists) {
        say(_f("{0} records an interrupted run; add --resume to go on with it", utf8OfPath(recordPath)));
        return false;
      }
    } else if (recordExists) {
      m_record = ResumeRecord::open(recordPath);
      const std::string difference = planDifference(m_record->plan(), m_plan);
      if (!difference.empty()) {
        say(_f("cannot resume {0} with other options: {1}", outputName, difference));
        return false;
      }
      return true;
    } else if (outputExists) {
      say(_f("nothing to resume: {0} has no record of an interrupted run next to it ({1}), so it is complete",
             outputName, utf8OfPath(recordPath)));
      return false;
    }
    // The record exists before the output does, so that an output without a
    // record is always a finished one.
    if (!fs::is_directory(output.parent_path().empty() ? fs::path(".") : output.parent_path(), error)) {
      say(_f("cannot write {0}: its folder does not exist", outputName));
      return false;
    }
    m_record = ResumeRecord::create(recordPath, m_plan);
    m_createdRecord = true;
    return true;
  }

  // Opens the library of --library; false after saying why it cannot be
  // used. A CSV of an earlier run is replaced, any other file kept.
  bool openLibrary() {
    if (m_options.output) {
      const fs::path output = pathFromUtf8(*m_options.output);
      std::error_code error;
      if (fs::exists(output, error) && !isReplaceableOutput(output)) {
        say(_f("{0} exists and is not a CSV of quorvane-batch; it is never overwritten", *m_options.output));
        return false;
      }
      if (!fs::is_directory(output.parent_path().empty() ? fs::path(".") : output.parent_path(), error)) {
        say(_f("cannot write {0}: its folder does not exist", *m_options.output));
        return false;
      }
    }
    try {
      m_library = library::openLibrary(pathFromUtf8(*m_options.library), library::OpenMode::CreateIfMissing, "write");
      m_store.emplace(m_library);
    } catch (const library::LibraryError& error) {
      say(error.what());
      return false;
    }
    return !m_options.output || lockOutput();
  }

  // With a library there is no resume record to hold, so the run holds its CSV
  // itself: a second run into the same file would truncate it and interleave
  // its rows with this one's.
  bool lockOutput() {
    const fs::path output = pathFromUtf8(*m_options.output);
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::error_code error;
      FileLock lock = fs::exists(output, error) ? FileLock::lockExisting(output) : FileLock::createLocked(output);
      switch (lock.result()) {
        case FileLock::Result::Locked:
          m_outputLock = std::move(lock);
          return true;
        case FileLock::Result::Busy:
          say(inUseMessage(*m_options.output));
          return false;
        case FileLock::Result::Missing:
        case FileLock::Result::Exists:
          continue;  // made or removed by someone else just now: look again
        case FileLock::Result::Failed:
          say(_f("cannot write {0}: {1}", *m_options.output, lock.error()));
          return false;
      }
    }
    say(inUseMessage(*m_options.output));
    return false;
  }

  std::optional<CsvOutput> openOutput() {
    if (!m_options.output) {
      useBinaryMode(stdout);
      return CsvOutput(stdout, _("standard output"), nullptr);
    }
    const std::string& path = *m_options.output;
    // A resumed run writes the whole file again from its record: the file is
    // then what one uninterrupted run writes, whatever the kill left in it.
    std::unique_ptr<std::FILE, CsvOutput::FileCloser> file(openFile(pathFromUtf8(path), "wb"));
    if (!file) {
      const std::string why = std::strerror(errno);
      if (m_createdRecord) m_record->remove();
      say(_f("cannot write {0}: {1}", path, why));
      return std::nullopt;
    }
    std::FILE* stream = file.get();
    return CsvOutput(stream, path, std::move(file));
  }

  // `output` is null for a run into a library without a CSV.
  int walk(CsvOutput* output) {
    if (output != nullptr) {
      std::string header;
      appendHeader(header, m_plan.volumes);
      output->write(header);
    }

    KeywordFetcher& fetcher = *m_fetcher;
    RecordedSource recorded(fetcher, m_record ? &*m_record : nullptr, m_negative);
    std::optional<LibrarySource> fromLibrary;
    if (m_store) fromLibrary.emplace(fetcher, *m_store, m_negative, m_options.maxAgeDays);
    AnswerSource& source = fromLibrary ? static_cast<AnswerSource&>(*fromLibrary) : recorded;
    std::string row;
    const std::function<void(const KeywordRow&)> onRow = [&](const KeywordRow& keywordRow) {
      if (fromLibrary) fromLibrary->recordKeyword(keywordRow.keyword);
      if (output == nullptr) return;
      row.clear();
      const std::string depth = std::to_string(keywordRow.depth);
      if (keywordRow.volumes != nullptr) {
        appendCsvRow(row, {keywordRow.keyword, depth, keywordRow.parent, keywordRow.volumes->today,
                           keywordRow.volumes->total});
      } else {
        appendCsvRow(row, {keywordRow.keyword, depth, keywordRow.parent});
      }
      output->write(row);
    };
    const std::function<void(const CrawlStatus&)> onStatus = [&](const CrawlStatus& status) {
      if (m_progress.due()) m_progress.show(progressText(status, fetcher.counts(), m_progress.elapsed()));
    };
    const CrawlResult result = crawl(m_plan, source, onRow, onStatus);
    // Answers fetched ahead that the walk no longer needs are not waited for.
    fetcher.close();
    const KeywordFetcher::Counts counts = fetcher.counts();

    if (m_store) m_store->commit();
    if (output != nullptr) output->sync();
    if (m_record) m_record->sync();
    m_progress.clear();
    const std::string summary =
        summaryLine(result.written, counts.requestsSent, result.failed.size(), m_progress.elapsed());
    if (counts.refusals > 0) {
      say(_n("the service refused {0} request, each asked again after a wait",
             "the service refused {0} requests, each asked again after a wait", counts.refusals,
             withThousands(counts.refusals)));
    }

    if (result.stopped && fetcher.gaveUp()) {
      say(_f("the service refused every request for {0} seconds; gave up: {1}", m_options.giveUpSeconds, summary));
      if (!result.failed.empty()) sayFailed(result.failed, counts.keywordsRefused, m_options.retries);
      if (m_store) {
        say(_f("what it found is in {0}; to go on later, run the same command again", *m_options.library));
      } else if (m_record) {
        say(_f("to go on later, run: {0}", resumeCommand(m_argc, m_argv)));
      }
      return kExitRefused;
    }
    if (result.stopped) {
      say(_f("stopped: {0}", summary));
      if (m_store) {
        say(_f("what it found is in {0}; to go on, run the same command again", *m_options.library));
      } else if (m_record) {
        say(_f("to go on, run: {0}", resumeCommand(m_argc, m_argv)));
      } else {
        say(_("the output went to standard output, which cannot be resumed; write to a file with --output for that"));
      }
      return kExitStopped;
    }
    if (!result.failed.empty()) {
      if (output != nullptr) output->close();
      say(summary);
      sayFailed(result.failed, counts.keywordsRefused, m_options.retries);
      if (m_store) {
        say(_("to try them again, run the same command again"));
      } else if (m_record) {
        say(_f("to try them again, run: {0}", resumeCommand(m_argc, m_argv)));
      }
      return kExitSomeFailed;
    }
    if (output != nullptr) output->close();
    // Only once the whole output is on disk: until then the record is what a
    // resumed run would rebuild it from.
    if (m_record) m_record->remove();
    say(summary);
    return kExitDone;
  }

  int m_argc;
  char** m_argv;
  BatchOptions m_options;
  CrawlPlan m_plan;
  StatusLine m_progress;
  std::optional<KeywordFetcher> m_fetcher;  // made once the service host is known
  std::optional<ResumeRecord> m_record;
  bool m_createdRecord = false;
  text::NegativeWords m_negative;
  library::Database m_library;
  std::optional<library::KeywordStore> m_store;  // with --library; rolls back what is not committed
  FileLock m_outputLock;                         // the CSV of a run into a library
};

}  // namespace

int runBatch(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe on standard output then shows as a write error with its
  // reason, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  // The same for a file-size limit (ulimit -f): the write fails with its
  // reason, which names the file, and what was committed stays.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) return parsed.exitCode;

  Run run(argc, argv, *parsed.options);
  const int exitCode = run.execute();
  if (run.requestAbandoned()) {
    // A request thread still holds the HTTP client: leave without running the
    // clean-up that would pull it away under that thread.
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  releaseHttpClient();
  return exitCode;
}

}  // namespace quorvane::batch
