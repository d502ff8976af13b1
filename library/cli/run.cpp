/*
 * Carries out the four subcommands of quorvane-library (export, import, history and stats) once
 * parseCommandLine has read the options. Each subcommand opens the library with openLibrary and
 * reports in one-line messages. runLibrary dispatches on the command and turns LibraryError,
 * ExportError and out-of-memory into a message and kExitFailed. Export and import draw a
 * StatusLine on standard error only when that is a terminal and --quiet is off. Both install stop
 * handlers, so a stop request ends them with kExitStopped and keeps what is already done. An
 * export to a file is written to a ".part" name, and ExportOutput renames it into place only after
 * it is complete.
 */
#include "library/cli/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "batch/console.h"
#include "batch/platform.h"
#include "batch/progress.h"
#include "batch/seeds.h"
#include "library/cli/export_rows.h"
#include "library/cli/export_writer.h"
#include "library/cli/keyword_import.h"
#include "library/cli/keyword_list.h"
#include "library/cli/library_info.h"
#include "library/cli/options.h"
#include "library/cli/status_line.h"
#include "library/clock.h"
#include "library/library_file.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;
using batch::withThousands;

constexpr const char* kProgram = "quorvane-library";

void say(const std::string& line) { batch::sayLine(kProgram, line); }

// A keyword as part of a one-line message: its line ends and tabs made visible.
std::string printable(std::string_view keyword) {
  // Only CR, LF and tab are escaped; any other byte, including other control bytes and non-ASCII
  // text, passes through unchanged.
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

std::string inQuotes(std::string_view keyword) {
  std::string text(1, '"');
  text += printable(keyword);
  text += '"';
  return text;
}

// Figures with their sign; the service sends no negative ones, but the
// library holds whatever it sent.
std::string signedWithThousands(std::int64_t value) {
  // The negation is done in uint64, so INT64_MIN works: as unsigned, 0 minus it is
  // 9223372036854775808, a value int64 cannot hold.
  if (value >= 0) return withThousands(static_cast<std::uint64_t>(value));
  std::string text = withThousands(0 - static_cast<std::uint64_t>(value));
  text.insert(text.begin(), '-');
  return text;
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
  // Only a count of exactly 1 takes the singular: 1 gives "1 keyword", while 0 and 2 give "0
  // keywords" and "2 keywords".
  return withThousands(count) + " " + (count == 1 ? one : many);
}

// A text from the command line that must be UTF-8; says which when it is not.
bool isUtf8Argument(std::string_view text, const char* what) {
  if (batch::isValidUtf8(text)) return true;
  say(std::string(what) + " " + inQuotes(text) + " is not UTF-8 text");
  return false;
}

// The output of an export: standard output, or a file written under a
// temporary name beside it and put in place only when complete, so that a
// failed or stopped export leaves an earlier file of that name as it was.
class ExportOutput {
 public:
  // This deleter lets a unique_ptr close the FILE, but it drops fclose's result; complete()
  // therefore closes the file by hand to see that result.
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  // The standard-output form has empty paths, so the destructor and complete() do no file work for
  // it.
  ExportOutput() = default;
  explicit ExportOutput(fs::path target) : m_target(std::move(target)) {
    m_partial = m_target;
    // For example, "out.csv" is written as "out.csv.part" in the same folder, and complete()
    // renames it over the target.
    m_partial += ".part";
  }
  ~ExportOutput() {
    // The file is closed before the removal, because on Windows an open file cannot be removed.
    m_file.reset();
    if (!m_partial.empty() && !m_done) {
      std::error_code ignored;
      fs::remove(m_partial, ignored);
    }
  }
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  [[nodiscard]] const fs::path& partial() const { return m_partial; }

  // The workbook writer opens the file itself when it finishes, and says
  // little about why it could not: so the file is made here first, where
  // the system's reason is at hand.
  void checkWritable(const std::string& name) {
    // The file is created and closed at once. This leaves an empty .part for the workbook writer
    // to fill, and the destructor removes it if the export never completes.
    std::unique_ptr<std::FILE, FileCloser> file(batch::openFile(m_partial, "wb"));
    if (!file) throw ExportError("cannot write " + name + ": " + std::strerror(errno));
  }

  std::FILE* openForCsv(const std::string& name) {
    // No partial path means standard output, which is put in binary mode so the "\r\n" row ends go
    // out byte for byte.
    if (m_partial.empty()) {
      batch::useBinaryMode(stdout);
      return stdout;
    }
    m_file.reset(batch::openFile(m_partial, "wb"));
    if (!m_file) throw ExportError("cannot write " + name + ": " + std::strerror(errno));
    return m_file.get();
  }

  void complete(const std::string& name) {
    // release() comes before fclose so the deleter does not close the file a second time. fclose's
    // result is checked because it can report a write that failed late.
    if (m_file && std::fclose(m_file.release()) != 0) {
      throw ExportError("cannot write " + name + ": " + std::strerror(errno));
    }
    if (m_partial.empty()) return;
    std::error_code error;
    // std::filesystem::rename replaces an existing file of the target name in one step.
    fs::rename(m_partial, m_target, error);
    if (error) throw ExportError("cannot write " + name + ": " + error.message());
    // Only from here on does the destructor leave the name alone; any throw before this point
    // leaves the .part to be removed.
    m_done = true;
  }

 private:
  fs::path m_target;
  fs::path m_partial;
  std::unique_ptr<std::FILE, FileCloser> m_file;
  bool m_done = false;
};

bool endsWithXlsx(std::string_view name) {
  // The match ignores ASCII case: "Data.XLSX" ends in ".XLSX", which is lowered to ".xlsx". A name
  // shorter than five bytes cannot end in ".xlsx".
  if (name.size() < 5) return false;
  std::string extension(name.substr(name.size() - 5));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return extension == ".xlsx";
}

// The filter from the options; false after saying what is wrong.
bool buildFilter(const LibraryOptions& options, ExportFilter& filter) {
  for (const std::string& word : options.exclude) {
    if (!isUtf8Argument(word, "--exclude")) return false;
    std::string key = text::normaliseKeyword(word);
    if (key.empty()) {
      say("--exclude " + inQuotes(word) + " is blank: it would leave out every keyword");
      return false;
    }
    filter.excludedWords.push_back(std::move(key));
  }
  for (const std::string& file : options.excludeFiles) {
    const batch::SeedsReading reading = batch::readSeedsFile(file);
    if (!reading.error.empty()) {
      say("cannot read negative words from " + file + ": " + reading.error);
      return false;
    }
    // Unlike --exclude on the command line, a word from a file whose key is empty is skipped
    // without a message.
    for (const std::string& word : reading.seeds) {
      std::string key = text::normaliseKeyword(word);
      if (!key.empty()) filter.excludedWords.push_back(std::move(key));
    }
  }
  for (const std::string& text : options.contains) {
    if (!isUtf8Argument(text, "--contains")) return false;
    // Unlike --exclude, a --contains text that normalises to nothing is not refused.
    filter.containedTexts.push_back(text::normaliseKeyword(text));
  }
  if (options.under) {
    if (!isUtf8Argument(*options.under, "--under")) return false;
    // Only the key is kept here; runExport checks that it names a keyword once the library is
    // open.
    filter.underKey = text::normaliseKeyword(*options.under);
  }
  filter.minTotal = options.minTotal;
  filter.minToday = options.minToday;
  filter.maxLength = options.maxLength;
  return true;
}

int runExport(const LibraryOptions& options) {
  ExportFilter filter;
  // The filter is built before the library is opened, so a bad argument fails without touching the
  // file.
  if (!buildFilter(options, filter)) return kExitFailed;

  const fs::path libraryPath = batch::pathFromUtf8(options.library);
  Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "export");
  // --under must name a stored keyword; otherwise the export stops before any output is created.
  if (filter.underKey && !findKeyword(database, *filter.underKey)) {
    say("--under " + inQuotes(*options.under) + ": no such keyword in " + options.library);
    return kExitFailed;
  }

  std::string outputName = "standard output";
  std::unique_ptr<ExportOutput> output = std::make_unique<ExportOutput>();
  std::unique_ptr<ExportWriter> writer;
  if (options.output) {
    outputName = *options.output;
    const fs::path target = batch::pathFromUtf8(*options.output);
    std::error_code error;
    // The error from equivalent is ignored. When the output does not exist yet, equivalent gives
    // false and the export goes on; writing over the library file itself is refused.
    if (fs::equivalent(target, libraryPath, error)) {
      say("cannot write " + outputName + ": it is the library itself");
      return kExitFailed;
    }
    output = std::make_unique<ExportOutput>(target);
    // Only a name ending in .xlsx chooses the workbook writer; any other name, and standard
    // output, get CSV.
    if (endsWithXlsx(outputName)) {
      output->checkWritable(outputName);
      // A bare file name has an empty parent path, so "." stands for the current folder.
      const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
      writer = makeXlsxWriter(output->partial(), outputName, folder);
    }
  }
  // For a workbook the writer is already set, so openForCsv is not called and no second handle to
  // the .part is opened.
  if (!writer) writer = makeCsvWriter(output->openForCsv(outputName), outputName);

  StatusLine status(stderr, batch::isTerminal(stderr) && !options.quiet);
  // Counting every keyword costs a full query, so it runs only when the status line is live;
  // otherwise the total stays 0 and is never shown.
  const std::int64_t keywords = status.live() ? database.queryInteger("SELECT count(*) FROM keyword") : 0;
  batch::installStopHandlers();
  const auto counts = exportRows(database, filter, options.order, *writer, [&](const ExportCounts& progress) {
    if (status.due()) {
      status.show("export: " + withThousands(progress.read) + " of " + withThousands(static_cast<std::uint64_t>(keywords)) +
                  " keywords read, " + withThousands(progress.written) + " written");
    }
    // Returning false asks exportRows to stop, and exportRows then gives no counts, which the
    // check below reads as a stop.
    return !batch::stopRequested();
  });
  // The status line is cleared before any message, so the two do not share one terminal line.
  status.clear();
  if (!counts) {
    if (options.output) {
      // complete() is never called for a stopped file export, so the destructor removes the .part
      // and any earlier file of that name stays as it was.
      say("stopped: " + outputName + " is not written");
    } else {
      // What a pipe has read is out anyway; the rows held back follow it.
      writer->finish();
      say("stopped: the rows so far went to standard output");
    }
    return kExitStopped;
  }
  // finish() must come before complete(): it writes the last rows into the .part (for a workbook,
  // the whole file) before the rename.
  writer->finish();
  output->complete(outputName);
  char seconds[32];
  // Elapsed time is shown to one decimal, so 12.34 seconds prints as "12.3 s".
  std::snprintf(seconds, sizeof seconds, "%.1f s", status.elapsedSeconds());
  say(plural(counts->written, "keyword", "keywords") + " written to " + outputName + ", " + seconds);
  return kExitDone;
}

int runImport(const LibraryOptions& options) {
  // Every list is looked at before the library is touched: a list that is
  // no keyword list imports nothing, and a new library is not made for it.
  for (const std::string& list : options.lists) {
    const std::string error = checkKeywordList(batch::pathFromUtf8(list));
    if (!error.empty()) {
      say("cannot read " + list + ": " + error);
      return kExitFailed;
    }
  }
  // CreateIfMissing: importing into a path where no library exists makes a new one there, but only
  // after every list has passed the check above.
  Database database = openLibrary(batch::pathFromUtf8(options.library), OpenMode::CreateIfMissing, "import into");
  // The clock is read once here, and that value is handed to KeywordImport for the whole run.
  KeywordImport import(database, nowSeconds());
  StatusLine status(stderr, batch::isTerminal(stderr) && !options.quiet);
  batch::installStopHandlers();
  bool stopped = false;
  for (const std::string& list : options.lists) {
    const std::string error = readKeywordList(batch::pathFromUtf8(list), [&](std::string_view keyword) {
      import.add(keyword);
      if (status.due()) {
        status.show("import: " + plural(import.counts().added, "new keyword", "new keywords") + ", " +
                    withThousands(import.counts().known) + " already known");
      }
      // A stop request is seen after each keyword, and returning false ends the read of this list
      // early.
      stopped = batch::stopRequested();
      return !stopped;
    });
    if (!error.empty()) {
      status.clear();
      import.commit();
      say("cannot read " + list + ": " + error);
      const ImportCounts& kept = import.committed();
      if (kept.added + kept.known > 0) {
        say("the lists before it are in the library: " + plural(kept.added, "new keyword", "new keywords") + ", " +
            withThousands(kept.known) + " already known");
      }
      return kExitFailed;
    }
    // On a stop the loop is left before this list's commit; the commit after the loop covers it.
    if (stopped) break;
    import.commit();
  }
  status.clear();
  if (stopped) {
    // What was read of the list so far is kept: its keywords are in the
    // library, and importing the list again adds only the rest.
    import.commit();
    say("stopped: " + plural(import.committed().added, "new keyword", "new keywords") + ", " +
        withThousands(import.committed().known) + " already known");
    return kExitStopped;
  }
  const ImportCounts& counts = import.committed();
  say(plural(counts.added, "new keyword", "new keywords") + ", " + withThousands(counts.known) +
      " already in " + options.library);
  return kExitDone;
}

int runHistory(const LibraryOptions& options) {
  if (!isUtf8Argument(options.keyword, "keyword")) return kExitFailed;
  Database database = openLibrary(batch::pathFromUtf8(options.library), OpenMode::ReadOnly, "read");
  // The lookup uses the normalised key, so any spelling that normaliseKeyword folds to the same
  // key finds the same record.
  const auto record = findKeyword(database, text::normaliseKeyword(options.keyword));
  if (!record) {
    say(inQuotes(options.keyword) + " is not in " + options.library);
    return kExitFailed;
  }
  // The heading lines up with the row format: a 10-column day, then two right-aligned 12-column
  // figures after one and two spaces.
  std::string table = "day             today         total\n";
  int days = 0;
  forEachDay(database, record->id, [&](const DayFigures& figures) {
    char line[96];
    // %-10.10s pads or cuts the day to exactly ten columns; a figure wider than twelve columns
    // still prints in full and pushes the next column right.
    std::snprintf(line, sizeof line, "%-10.10s %12s  %12s\n", std::string(figures.day).c_str(),
                  signedWithThousands(figures.today).c_str(), signedWithThousands(figures.total).c_str());
    table += line;
    ++days;
  });
  // A keyword with no figures is not an error: only the message is given, and the exit code is
  // still kExitDone.
  if (days == 0) {
    say("no volume figures recorded for " + inQuotes(record->shown));
    return kExitDone;
  }
  // A failed write to standard output, such as to a closed pipe, turns into kExitFailed.
  return batch::standardOutput().write(table) ? kExitDone : kExitFailed;
}

int runStats(const LibraryOptions& options) {
  const fs::path path = batch::pathFromUtf8(options.library);
  Database database = openLibrary(path, OpenMode::ReadOnly, "read");
  const LibraryStats stats = libraryStats(database);
  std::error_code error;
  const std::uintmax_t bytes = fs::file_size(path, error);
  fs::path log = path;
  log += "-wal";
  // The write-ahead log is the file with the library's name plus "-wal"; it is reported only when
  // it exists and is not empty.
  const std::uintmax_t logBytes = fs::exists(log, error) ? fs::file_size(log, error) : 0;

  const auto count = [](std::int64_t n) { return withThousands(static_cast<std::uint64_t>(n)); };
  std::string text;
  text += "keywords            " + count(stats.keywords) + "\n";
  text += "expanded keywords   " + count(stats.expanded) + "\n";
  text += "with volumes        " + count(stats.withVolumes) + "\n";
  text += "days covered        " + count(stats.days);
  // The day range is shown only when at least one day is recorded.
  if (!stats.firstDay.empty()) text += " (" + stats.firstDay + " to " + stats.lastDay + ")";
  text += "\n";
  char size[64];
  // Bytes are converted to MiB: 5,242,880 bytes shows as "5.0 MiB".
  std::snprintf(size, sizeof size, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  text += "file size           " + withThousands(bytes) + " bytes (" + size + ")";
  if (logBytes > 0) text += ", and " + withThousands(logBytes) + " bytes of write-ahead log";
  text += "\n";
  return batch::standardOutput().write(text) ? kExitDone : kExitFailed;
}

}  // namespace

// Runs the program behind main or wmain and returns its exit code.
int runLibrary(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe on standard output then shows as a write error with its
  // reason, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  // --help and command-line mistakes end here with parseCommandLine's code (0 or 1), before any
  // library is opened.
  if (!parsed.options) return parsed.exitCode;
  const LibraryOptions& options = *parsed.options;
  // Only LibraryError, ExportError and std::bad_alloc are caught, each as one message. By the time
  // a handler runs, unwinding has already run ExportOutput's destructor, which removes an
  // unfinished .part.
  try {
    switch (options.command) {
      case Command::Export: return runExport(options);
      case Command::Import: return runImport(options);
      case Command::History: return runHistory(options);
      case Command::Stats: return runStats(options);
    }
  } catch (const LibraryError& error) {
    say(error.what());
  } catch (const ExportError& error) {
    say(error.what());
  } catch (const std::bad_alloc&) {
    say("out of memory");
  }
  // Reached after a caught error, and also if the switch matches no command.
  return kExitFailed;
}

}  // namespace quorvane::library
