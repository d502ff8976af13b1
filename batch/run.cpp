#include "batch/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "batch/recorded_source.h"
#include "batch/resume_record.h"
#include "batch/run_inputs.h"
#include "cli/console.h"
#include "cli/platform.h"
#include "cli/status_line.h"
#include "cli/terminal_text.h"
#include "files/counts_text.h"
#include "files/csv.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/file_keyword_store.h"
#include "library/server_address.h"
#include "library/server_keyword_store.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "mining/crawl.h"
#include "mining/fetch.h"
#include "mining/library_source.h"
#include "service/http_get.h"
#include "text/keyword_key.h"

namespace quorvane::batch {
namespace {

using files::appendCsvRow;
using cli::installStopHandlers;
using cli::isTerminal;
using files::openFile;
using files::pathFromUtf8;
using cli::StatusLine;
using cli::summaryLine;
using files::withThousands;
using files::useBinaryMode;
using files::utf8OfPath;
using i18n::_;
using i18n::_f;
using i18n::_n;
using mining::crawl;
using mining::CrawlResult;
using mining::CrawlStatus;
using mining::KeywordRow;
using mining::LibrarySource;

namespace fs = std::filesystem;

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
    } catch (const library::ServerOutOfReach& error) {
      // Every answer that arrived is on the server; the same command goes
      // on from there.
      m_progress.clear();
      say(error.what());
      say(_f("what it found is in {0}; to go on, run the same command again", libraryName()));
      return kExitServerOutOfReach;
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

  // The library as messages name it: a server's address without its password.
  [[nodiscard]] std::string libraryName() const {
    return library::isServerAddress(*m_options.library) ? library::withoutPassword(*m_options.library)
                                                        : *m_options.library;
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
      if (library::isServerAddress(*m_options.library)) {
        m_server = library::openServerLibrary(*m_options.library, library::OpenMode::CreateIfMissing, "write");
        library::ServerSettings settings;
        settings.lease = std::chrono::seconds{m_options.leaseSeconds};
        settings.giveUp = std::chrono::seconds{m_options.giveUpSeconds};
        settings.stopRequested = cli::stopRequested;
        // Claims may lapse while the server is away: nothing starts until
        // it is back.
        settings.outOfReach = [this](bool lost) {
          m_fetcher->holdStarts(lost);
          m_progress.clear();
          say(lost ? _f("lost the connection to {0}; connecting again every second", libraryName())
                   : _f("connected to {0} again", libraryName()));
        };
        m_store = std::make_unique<library::ServerKeywordStore>(*m_server, std::move(settings));
      } else {
        m_library =
            library::openLibrary(pathFromUtf8(*m_options.library), library::OpenMode::CreateIfMissing, "write");
        m_store = std::make_unique<library::FileKeywordStore>(m_library, std::chrono::seconds{m_options.leaseSeconds});
      }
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
        say(_f("what it found is in {0}; to go on later, run the same command again", libraryName()));
      } else if (m_record) {
        say(_f("to go on later, run: {0}", resumeCommand(m_argc, m_argv)));
      }
      return kExitRefused;
    }
    if (result.stopped) {
      say(_f("stopped: {0}", summary));
      if (m_store) {
        say(_f("what it found is in {0}; to go on, run the same command again", libraryName()));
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
  library::Database m_library;                   // with --library FILE
  std::optional<library::ServerLibrary> m_server;  // with --library URI
  std::unique_ptr<library::KeywordStore> m_store;  // with --library; rolls back what is not committed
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
