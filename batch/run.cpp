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

#include "batch/console.h"
#include "batch/crawl.h"
#include "batch/csv.h"
#include "batch/fetch.h"
#include "batch/options.h"
#include "batch/platform.h"
#include "batch/progress.h"
#include "batch/recorded_source.h"
#include "batch/resume_record.h"
#include "batch/seeds.h"
#include "service/http_get.h"
#include "service/keyword_service.h"

namespace quorvane::batch {
namespace {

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
  return outputName + " is being written by another quorvane-batch run; let it end, or choose another --output";
}

// A keyword as one line of a message: its line ends and tabs made visible.
std::string printable(std::string_view keyword) {
  std::string shown;
  for (const char c : keyword) {
    switch (c) {
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      case '\t': shown += "\\t"; break;
      default: shown += c;
    }
  }
  return shown;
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
      throw OutputError("cannot write " + m_name + ": " + std::strerror(errno));
    }
  }

  void sync() {
    if (m_owned && !syncFile(m_stream)) throw OutputError("cannot write " + m_name + ": " + std::strerror(errno));
  }

  void close() {
    if (m_owned && std::fclose(m_owned.release()) != 0) {
      throw OutputError("cannot write " + m_name + ": " + std::strerror(errno));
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
      say("seed \"" + printable(argument) + "\" is not UTF-8 text");
      return collected;
    }
    if (!argument.empty()) collected.seeds.push_back(argument);
  }
  if (options.seedsFile) {
    const std::string& path = *options.seedsFile;
    const std::string shownPath = path == "-" ? "standard input" : path;
    SeedsReading reading = readSeedsFile(path);
    if (!reading.error.empty()) {
      say("cannot read seeds from " + shownPath + ": " + reading.error);
      return collected;
    }
    collected.seeds.insert(collected.seeds.end(), std::make_move_iterator(reading.seeds.begin()),
                           std::make_move_iterator(reading.seeds.end()));
  }
  if (collected.seeds.empty()) {
    say(options.seedsFile ? "no seeds: " + *options.seedsFile + " holds no keyword and no SEED is given"
                          : "no seeds: give SEED arguments or --seeds FILE (see --help)");
    return collected;
  }
  collected.ok = true;
  return collected;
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
    say("unusable service host \"" + printable(host) + "\" (from " + from + "): give host or host:port");
    return std::nullopt;
  }
  return host;
}

// What differs between the plan of the recorded run and this one; empty when
// nothing does.
std::string planDifference(const CrawlPlan& recorded, const CrawlPlan& now) {
  if (recorded.seeds != now.seeds) return "the seeds differ from the interrupted run's";
  if (recorded.depth != now.depth) {
    return "--depth is " + std::to_string(now.depth) + ", the interrupted run had " + std::to_string(recorded.depth);
  }
  if (recorded.volumes != now.volumes) {
    return recorded.volumes ? "the interrupted run had --volumes" : "the interrupted run had no --volumes";
  }
  if (recorded.limit != now.limit) {
    return recorded.limit ? "the interrupted run had --limit " + std::to_string(*recorded.limit)
                          : "the interrupted run had no --limit";
  }
  return {};
}

void appendHeader(std::string& out, bool volumes) {
  out += kCsvByteOrderMark;
  if (volumes) {
    appendCsvRow(out, {"keyword", "depth", "parent", "today", "total"});
  } else {
    appendCsvRow(out, {"keyword", "depth", "parent"});
  }
}

class Run {
 public:
  Run(int argc, char** argv, BatchOptions options)
      : m_argc(argc), m_argv(argv), m_options(std::move(options)),
        m_progress(stderr, isTerminal(stderr) && !m_options.quiet),
        m_fetcher(FetchSettings{std::chrono::milliseconds{m_options.pauseMs}, m_options.retries,
                                std::chrono::milliseconds{m_options.backoffMs}}) {}

  int execute() {
    const Seeds seeds = collectSeeds(m_options);
    if (!seeds.ok) return kExitBadInput;
    const auto host = chooseHost(m_options);
    if (!host) return kExitBadInput;
    setServiceHost(*host);

    m_plan.seeds = seeds.seeds;
    m_plan.depth = m_options.depth;
    m_plan.volumes = m_options.volumes;
    m_plan.limit = m_options.limit;

    if (m_options.resume && !m_options.output) {
      say("--resume needs the --output FILE of the interrupted run");
      return kExitBadInput;
    }
    // From here on a stop ends the run in order. Before, the default action
    // ends the process at once, which is right while nothing is written
    // (and a terminal's Ctrl-C then also ends the reading of seeds from it).
    installStopHandlers();
    std::optional<CsvOutput> output;
    try {
      if (!openRecord()) return kExitBadInput;
      output = openOutput();
      if (!output) return kExitBadInput;
    } catch (const RecordInUse&) {
      say(inUseMessage(*m_options.output));
      return kExitBadInput;
    } catch (const RecordError& error) {
      say("resume record " + std::string(error.what()));
      return kExitBadInput;
    }

    try {
      return walk(*output);
    } catch (const OutputError& error) {
      m_progress.clear();
      say(error.what());
    } catch (const RecordError& error) {
      m_progress.clear();
      say("cannot write the resume record " + std::string(error.what()));
    }
    if (m_record) say("what is written so far is kept; go on later with: " + resumeCommand(m_argc, m_argv));
    return kExitBadInput;
  }

  [[nodiscard]] bool requestAbandoned() const { return m_fetcher.requestAbandoned(); }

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
        say(outputName + " exists; it is never overwritten: choose another file, or add --resume to go on "
                              "with an interrupted run into it");
        return false;
      }
      if (recordExists) {
        say(utf8OfPath(recordPath) + " records an interrupted run; add --resume to go on with it");
        return false;
      }
    } else if (recordExists) {
      m_record = ResumeRecord::open(recordPath);
      const std::string difference = planDifference(m_record->plan(), m_plan);
      if (!difference.empty()) {
        say("cannot resume " + outputName + " with other options: " + difference);
        return false;
      }
      return true;
    } else if (outputExists) {
      say("nothing to resume: " + outputName + " has no record of an interrupted run next to it (" +
          utf8OfPath(recordPath) + "), so it is complete");
      return false;
    }
    // The record exists before the output does, so that an output without a
    // record is always a finished one.
    if (!fs::is_directory(output.parent_path().empty() ? fs::path(".") : output.parent_path(), error)) {
      say("cannot write " + outputName + ": its folder does not exist");
      return false;
    }
    m_record = ResumeRecord::create(recordPath, m_plan);
    m_createdRecord = true;
    return true;
  }

  std::optional<CsvOutput> openOutput() {
    if (!m_options.output) {
      useBinaryMode(stdout);
      return CsvOutput(stdout, "standard output", nullptr);
    }
    const std::string& path = *m_options.output;
    // A resumed run writes the whole file again from its record: the file is
    // then what one uninterrupted run writes, whatever the kill left in it.
    std::unique_ptr<std::FILE, CsvOutput::FileCloser> file(openFile(pathFromUtf8(path), "wb"));
    if (!file) {
      const std::string why = std::strerror(errno);
      if (m_createdRecord) m_record->remove();
      say("cannot write " + path + ": " + why);
      return std::nullopt;
    }
    std::FILE* stream = file.get();
    return CsvOutput(stream, path, std::move(file));
  }

  int walk(CsvOutput& output) {
    std::string header;
    appendHeader(header, m_plan.volumes);
    output.write(header);

    RecordedSource source(m_fetcher, m_record ? &*m_record : nullptr);
    std::string row;
    const std::function<void(const KeywordRow&)> onRow = [&](const KeywordRow& keywordRow) {
      row.clear();
      const std::string depth = std::to_string(keywordRow.depth);
      if (keywordRow.volumes != nullptr) {
        appendCsvRow(row, {keywordRow.keyword, depth, keywordRow.parent, keywordRow.volumes->today,
                           keywordRow.volumes->total});
      } else {
        appendCsvRow(row, {keywordRow.keyword, depth, keywordRow.parent});
      }
      output.write(row);
    };
    const std::function<void(const CrawlStatus&)> onStatus = [&](const CrawlStatus& status) {
      m_progress.show(status, m_fetcher.requestsSent());
    };
    const CrawlResult result = crawl(m_plan, source, onRow, onStatus);

    output.sync();
    if (m_record) m_record->sync();
    m_progress.clear();
    const std::string summary =
        summaryLine(result.written, m_fetcher.requestsSent(), result.failed.size(), m_progress.elapsed());

    if (result.stopped) {
      say("stopped: " + summary);
      if (m_record) {
        say("to go on, run: " + resumeCommand(m_argc, m_argv));
      } else {
        say("the output went to standard output, which cannot be resumed; write to a file with --output for that");
      }
      return kExitStopped;
    }
    if (!result.failed.empty()) {
      output.close();
      say(summary);
      say(std::to_string(result.failed.size()) + (result.failed.size() == 1 ? " keyword" : " keywords") +
          " failed after " + std::to_string(m_options.retries) + " retries:");
      for (const std::string& keyword : result.failed) {
        static_cast<void>(standardError().write("  " + printable(keyword) + "\n"));
      }
      if (m_record) say("to try them again, run: " + resumeCommand(m_argc, m_argv));
      return kExitSomeFailed;
    }
    output.close();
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
  ProgressDisplay m_progress;
  KeywordFetcher m_fetcher;
  std::optional<ResumeRecord> m_record;
  bool m_createdRecord = false;
};

}  // namespace

int runBatch(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe on standard output then shows as a write error with its
  // reason, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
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
