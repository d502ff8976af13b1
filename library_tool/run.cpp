#include "library_tool/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/console.h"
#include "cli/platform.h"
#include "cli/counts_text.h"
#include "cli/negative_word_options.h"
#include "cli/word_list_file.h"
#include "i18n/translate.h"
#include "library/exchange/export_output.h"
#include "library/exchange/export_rows.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/keyword_import.h"
#include "library/exchange/keyword_list.h"
#include "library/exchange/library_info.h"
#include "library_tool/options.h"
#include "library/exchange/root_rows.h"
#include "cli/status_line.h"
#include "library/exchange/table_writer.h"
#include "library/clock.h"
#include "library/library_file.h"
#include "library/negative_words.h"
#include "library/report/report_build.h"
#include "library/report/report_html.h"
#include "library/roots/root_index.h"
#include "library/roots/root_setup.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;
using cli::inQuotes;
using cli::printable;
using cli::StatusLine;
using cli::withThousands;

constexpr const char* kProgram = "quorvane-library";

using i18n::_;
using i18n::_f;
using i18n::_n;

void say(const std::string& line) { cli::sayLine(kProgram, line); }


// Figures with their sign; the service sends no negative ones, but the
// library holds whatever it sent.
std::string signedWithThousands(std::int64_t value) {
  if (value >= 0) return withThousands(static_cast<std::uint64_t>(value));
  std::string text = withThousands(0 - static_cast<std::uint64_t>(value));
  text.insert(text.begin(), '-');
  return text;
}

std::string secondsText(double seconds) { return _f("{0} s", cli::oneDecimal(seconds)); }

// "12 new keywords, 3 already known".
std::string importCounts(const ImportCounts& counts) {
  return _n("{0} new keyword, {1} already known", "{0} new keywords, {1} already known", counts.added,
            withThousands(counts.added), withThousands(counts.known));
}

// A text from the command line that must be UTF-8; says which when it is not.
bool isUtf8Argument(std::string_view text, const std::string& what) {
  if (cli::isValidUtf8(text)) return true;
  say(_f("{0} {1} is not UTF-8 text", what, inQuotes(text)));
  return false;
}

// The normalised negative words of --exclude and --exclude-file; false
// after saying what is wrong.
bool collectExcluded(const LibraryOptions& options, std::vector<std::string>& keys) {
  const cli::NegativeWordsReading reading = cli::readNegativeWords(options.exclude, options.excludeFiles);
  if (!reading.error.empty()) {
    say(reading.error);
    return false;
  }
  for (const std::string& word : reading.words) keys.push_back(text::normaliseKeyword(word));
  return true;
}

// The filter from the options; false after saying what is wrong.
bool buildFilter(const LibraryOptions& options, ExportFilter& filter) {
  if (!collectExcluded(options, filter.excludedWords)) return false;
  for (const std::string& text : options.contains) {
    if (!isUtf8Argument(text, "--contains")) return false;
    filter.containedTexts.push_back(text::normaliseKeyword(text));
  }
  if (options.under) {
    if (!isUtf8Argument(*options.under, "--under")) return false;
    filter.underKey = text::normaliseKeyword(*options.under);
  }
  filter.minTotal = options.minTotal;
  filter.minToday = options.minToday;
  filter.maxLength = options.maxLength;
  return true;
}

int runExport(const LibraryOptions& options) {
  ExportFilter filter;
  if (!buildFilter(options, filter)) return kExitFailed;

  const fs::path libraryPath = cli::pathFromUtf8(options.library);
  Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "export");
  if (filter.underKey && !findKeyword(database, *filter.underKey)) {
    say(_f("--under {0}: no such keyword in {1}", inQuotes(*options.under), options.library));
    return kExitFailed;
  }

  std::string outputName = _("standard output");
  std::unique_ptr<ExportOutput> output = std::make_unique<ExportOutput>();
  std::unique_ptr<ExportWriter> writer;
  if (options.output) {
    outputName = *options.output;
    const fs::path target = cli::pathFromUtf8(*options.output);
    std::error_code error;
    if (fs::equivalent(target, libraryPath, error)) {
      say(_f("cannot write {0}: it is the library itself", outputName));
      return kExitFailed;
    }
    output = std::make_unique<ExportOutput>(target);
    if (endsWithXlsx(outputName)) {
      output->checkWritable(outputName);
      const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
      writer = makeXlsxWriter(output->partial(), outputName, folder);
    }
  }
  if (!writer) writer = makeCsvWriter(output->openForCsv(outputName), outputName);

  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  const std::int64_t keywords = status.live() ? database.queryInteger("SELECT count(*) FROM keyword") : 0;
  cli::installStopHandlers();
  const auto counts = exportRows(database, filter, options.order, *writer, [&](const ExportCounts& progress) {
    if (status.due()) {
      status.show(_f("export: {0} of {1} keywords read, {2} written", withThousands(progress.read),
                     withThousands(static_cast<std::uint64_t>(keywords)), withThousands(progress.written)));
    }
    return !cli::stopRequested();
  });
  status.clear();
  if (!counts) {
    if (options.output) {
      say(_f("stopped: {0} is not written", outputName));
    } else {
      // What a pipe has read is out anyway; the rows held back follow it.
      writer->finish();
      say(_("stopped: the rows so far went to standard output"));
    }
    return kExitStopped;
  }
  writer->finish();
  output->complete(outputName);
  say(_n("{0} keyword written to {1}, {2}", "{0} keywords written to {1}, {2}", counts->written,
         withThousands(counts->written), outputName, secondsText(status.elapsedSeconds())));
  return kExitDone;
}

int runImport(const LibraryOptions& options) {
  // Every list is looked at before the library is touched: a list that is
  // no keyword list imports nothing, and a new library is not made for it.
  for (const std::string& list : options.lists) {
    const std::string error = checkKeywordList(cli::pathFromUtf8(list));
    if (!error.empty()) {
      say(_f("cannot read {0}: {1}", list, error));
      return kExitFailed;
    }
  }
  Database database = openLibrary(cli::pathFromUtf8(options.library), OpenMode::CreateIfMissing, "import into");
  KeywordImport import(database, nowSeconds());
  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  cli::installStopHandlers();
  bool stopped = false;
  for (const std::string& list : options.lists) {
    const std::string error = readKeywordList(cli::pathFromUtf8(list), [&](std::string_view keyword) {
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

int runHistory(const LibraryOptions& options) {
  if (!isUtf8Argument(options.keyword, _("keyword"))) return kExitFailed;
  Database database = openLibrary(cli::pathFromUtf8(options.library), OpenMode::ReadOnly, "read");
  const auto record = findKeyword(database, text::normaliseKeyword(options.keyword));
  if (!record) {
    say(_f("{0} is not in {1}", inQuotes(options.keyword), options.library));
    return kExitFailed;
  }
  std::string table = cli::paddedTo(_("day"), 16) + cli::paddedTo(_("today"), 14) + _("total") + "\n";
  int days = 0;
  forEachDay(database, record->id, [&](const DayFigures& figures) {
    char line[96];
    std::snprintf(line, sizeof line, "%-10.10s %12s  %12s\n", std::string(figures.day).c_str(),
                  signedWithThousands(figures.today).c_str(), signedWithThousands(figures.total).c_str());
    table += line;
    ++days;
  });
  if (days == 0) {
    say(_f("no volume figures recorded for {0}", inQuotes(record->shown)));
    return kExitDone;
  }
  return cli::standardOutput().write(table) ? kExitDone : kExitFailed;
}

int runStats(const LibraryOptions& options) {
  const fs::path path = cli::pathFromUtf8(options.library);
  Database database = openLibrary(path, OpenMode::ReadOnly, "read");
  const LibraryStats stats = libraryStats(database);
  std::error_code error;
  const std::uintmax_t bytes = fs::file_size(path, error);
  fs::path log = path;
  log += "-wal";
  const std::uintmax_t logBytes = fs::exists(log, error) ? fs::file_size(log, error) : 0;

  const auto count = [](std::int64_t n) { return withThousands(static_cast<std::uint64_t>(n)); };
  std::string text;
  // The labels in a column of their own, whatever their language's widths.
  const auto label = [](const std::string& name) { return cli::paddedTo(name, 20); };
  text += label(_("keywords")) + count(stats.keywords) + "\n";
  text += label(_("expanded keywords")) + count(stats.expanded) + "\n";
  text += label(_("with volumes")) + count(stats.withVolumes) + "\n";
  text += label(_("days covered")) + count(stats.days);
  if (!stats.firstDay.empty()) text += _f(" ({0} to {1})", stats.firstDay, stats.lastDay);
  text += "\n";
  if (stats.negativeWords > 0) {
    const auto hidden = static_cast<std::uint64_t>(stats.hidden);
    text += label(_("negative words")) + count(stats.negativeWords) +
            _n(", hiding {0} keyword", ", hiding {0} keywords", hidden, withThousands(hidden)) + "\n";
  }
  const std::string mebibytes = cli::oneDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0));
  text += label(_("file size")) + _f("{0} bytes ({1} MiB)", withThousands(bytes), mebibytes);
  if (logBytes > 0) text += _f(", and {0} bytes of write-ahead log", withThousands(logBytes));
  text += "\n";
  return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
}


// Throws WordListError for a word list that cannot be read.
std::unique_ptr<roots::RootSetup> makeRootSetup(const LibraryOptions& options) {
  const auto path = [](const std::optional<std::string>& file) -> std::optional<fs::path> {
    if (!file) return std::nullopt;
    return cli::pathFromUtf8(*file);
  };
  return roots::makeRootSetup(path(options.wordsFile), path(options.stopRootsFile));
}


// The table output of roots and groups: a file (CSV, or a workbook by its
// extension) put in place only when complete, or CSV on standard output.
struct TableOutput {
  std::string name = _("standard output");
  std::unique_ptr<ExportOutput> file = std::make_unique<ExportOutput>();
  std::unique_ptr<TableWriter> writer;
};

// Nothing after saying why (the output is the library itself).
std::optional<TableOutput> openTableOutput(const LibraryOptions& options, const fs::path& libraryPath,
                                           const std::string& sheetName, const std::vector<TableColumn>& columns) {
  TableOutput output;
  if (options.output) {
    output.name = *options.output;
    const fs::path target = cli::pathFromUtf8(*options.output);
    std::error_code error;
    if (fs::equivalent(target, libraryPath, error)) {
      say(_f("cannot write {0}: it is the library itself", output.name));
      return std::nullopt;
    }
    output.file = std::make_unique<ExportOutput>(target);
    if (endsWithXlsx(output.name)) {
      output.file->checkWritable(output.name);
      const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
      output.writer = makeXlsxTableWriter(output.file->partial(), output.name, folder, sheetName, columns);
    }
  }
  if (!output.writer) output.writer = makeCsvTableWriter(output.file->openForCsv(output.name), output.name, columns);
  return output;
}

// Reads the library's keywords into the index, the status line counting
// them; false when stopped.
bool readKeywords(Database& database, roots::RootIndex& index, StatusLine& status, const char* command,
                  const std::vector<std::string>& excludedKeys) {
  const std::int64_t keywords = status.live() ? database.queryInteger("SELECT count(*) FROM keyword") : 0;
  return addLibraryKeywords(
      database, index,
      [&](std::uint64_t read) {
        if (status.due()) {
          status.show(_f("{0}: {1} of {2} keywords read", command, withThousands(read),
                         withThousands(static_cast<std::uint64_t>(keywords))));
        }
        return !cli::stopRequested();
      },
      excludedKeys);
}

int runRootsOrGroups(const LibraryOptions& options) {
  const bool listingRoots = options.command == Command::Roots;
  const char* command = listingRoots ? "roots" : "groups";  // the command's name, not translated
  std::vector<std::string> excludedKeys;
  if (!collectExcluded(options, excludedKeys)) return kExitFailed;
  const std::unique_ptr<roots::RootSetup> setup = makeRootSetup(options);
  const fs::path libraryPath = cli::pathFromUtf8(options.library);
  Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "read");

  const std::vector<TableColumn> columns =
      listingRoots ? std::vector<TableColumn>{{"root", false, 16}, {"keywords", true, 10}, {"total", true, 14},
                                              {"today", true, 12}, {"example", false, 32}}
                   : std::vector<TableColumn>{{"group", false, 16}, {"keyword", false, 32}, {"total", true, 12},
                                              {"today", true, 10}, {"roots", false, 32}};
  std::optional<TableOutput> output = openTableOutput(options, libraryPath, command, columns);
  if (!output) return kExitFailed;

  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  cli::installStopHandlers();
  roots::RootIndex index(setup->segmenter, setup->stopRoots);
  bool stopped = !readKeywords(database, index, status, command, excludedKeys);
  std::uint64_t rowsWritten = 0;
  std::uint64_t groupCount = 0;
  if (!stopped) {
    if (status.live()) {
      status.show(listingRoots ? _f("{0}: {1} keywords read, counting roots", command, withThousands(index.keywordCount()))
                               : _f("{0}: {1} keywords read, grouping", command, withThousands(index.keywordCount())));
    }
    TableWriter& writer = *output->writer;
    if (listingRoots) {
      for (const roots::RootRow& row : roots::listRoots(index, options.minKeywords)) {
        writer.text(row.root);
        writer.number(static_cast<std::int64_t>(row.keywords));
        writer.number(row.total);
        writer.number(row.today);
        writer.text(index.keyword(row.example));
        writer.endRow();
        ++rowsWritten;
      }
    } else {
      for (const roots::Group& group : roots::groupKeywords(index, options.minKeywords)) {
        ++groupCount;
        for (const roots::KeywordIndex k : group.keywords) {
          writer.text(group.name);
          writer.text(index.keyword(k));
          writer.number(index.total(k));
          writer.number(index.today(k));
          writer.text(index.rootsText(k));
          writer.endRow();
          if (++rowsWritten % 4096 == 0 && cli::stopRequested()) {
            stopped = true;
            break;
          }
        }
        if (stopped) break;
      }
    }
  }
  status.clear();
  if (stopped) {
    say(options.output ? _f("stopped: {0} is not written", output->name) : _("stopped"));
    return kExitStopped;
  }
  output->writer->finish();
  output->file->complete(output->name);
  const std::string keywords = _n("{0} keyword", "{0} keywords", index.keywordCount(),
                                  withThousands(index.keywordCount()));
  if (listingRoots) {
    say(_n("{0} root of {1} written to {2}, {3}", "{0} roots of {1} written to {2}, {3}", rowsWritten,
           withThousands(rowsWritten), keywords, output->name, secondsText(status.elapsedSeconds())));
  } else {
    say(_n("{0} in {1} group written to {2}, {3}", "{0} in {1} groups written to {2}, {3}", groupCount, keywords,
           withThousands(groupCount), output->name, secondsText(status.elapsedSeconds())));
  }
  return kExitDone;
}

int runReport(const LibraryOptions& options) {
  std::vector<std::string> excludedKeys;
  if (!collectExcluded(options, excludedKeys)) return kExitFailed;
  const std::unique_ptr<roots::RootSetup> setup = makeRootSetup(options);
  const fs::path libraryPath = cli::pathFromUtf8(options.library);
  const fs::path target = cli::pathFromUtf8(*options.output);
  Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "report");
  std::error_code error;
  if (fs::equivalent(target, libraryPath, error)) {
    say(_f("cannot write {0}: it is the library itself", *options.output));
    return kExitFailed;
  }

  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  cli::installStopHandlers();
  if (status.live()) status.show(_f("report: reading {0}", options.library));
  std::optional<ReportData> built =
      buildReport(database, libraryPath, *setup, options.minKeywords, [&](std::uint64_t done, std::uint64_t total) {
        if (status.due()) status.show(_f("report: {0} of {1} keywords cut", withThousands(done), withThousands(total)));
        return !cli::stopRequested();
      }, excludedKeys);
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

// The negative words kept in the library: list, add, remove, import.
int runNegative(const LibraryOptions& options) {
  const fs::path libraryPath = cli::pathFromUtf8(options.library);
  if (options.negativeAction == NegativeAction::List) {
    Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "read");
    const std::vector<StoredNegativeWord> words = storedNegativeWords(database);
    if (words.empty()) {
      say(_f("no negative words in {0}", options.library));
      return kExitDone;
    }
    std::string text;
    for (const StoredNegativeWord& word : words) text += printable(word.word) + "\n";
    return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
  }

  if (options.negativeAction == NegativeAction::Import) {
    // Every list is read before the library is touched: a list that cannot
    // be read adds nothing, not even the lists before it.
    std::vector<std::string> words;
    for (const std::string& list : options.lists) {
      const cli::SeedsReading reading = cli::readSeedsFile(list);
      if (!reading.error.empty()) {
        say(_f("cannot read negative words from {0}: {1}", list == "-" ? _("standard input") : list, reading.error));
        return kExitFailed;
      }
      words.insert(words.end(), reading.seeds.begin(), reading.seeds.end());
    }
    Database database = openLibrary(libraryPath, OpenMode::CreateIfMissing, "write");
    const NegativeWordsAdded counts = addNegativeWords(database, words);
    say(_n("{0} negative word added to {1}, {2} already there", "{0} negative words added to {1}, {2} already there",
           counts.added, withThousands(counts.added), options.library, withThousands(counts.known)));
    return kExitDone;
  }

  // Words that cannot be negative words are refused before the library is
  // touched, as --exclude refuses them.
  for (const std::string& word : options.words) {
    if (!isUtf8Argument(word, _("negative word"))) return kExitFailed;
    if (options.negativeAction == NegativeAction::Add && text::normaliseKeyword(word).empty()) {
      say(_f("negative word {0} is blank: it would hide every keyword", inQuotes(word)));
      return kExitFailed;
    }
  }
  if (options.negativeAction == NegativeAction::Add) {
    Database database = openLibrary(libraryPath, OpenMode::CreateIfMissing, "write");
    std::uint64_t added = 0;
    for (const std::string& word : options.words) {
      if (addNegativeWord(database, word)) {
        ++added;
      } else {
        say(_f("{0} is a negative word already", inQuotes(word)));
      }
    }
    say(_n("{0} negative word added to {1}", "{0} negative words added to {1}", added, withThousands(added), options.library));
    return kExitDone;
  }

  Database database = openLibrary(libraryPath, OpenMode::ExistingOnly, "write");
  std::uint64_t removed = 0;
  bool allThere = true;
  for (const std::string& word : options.words) {
    if (removeNegativeWord(database, word)) {
      ++removed;
    } else {
      say(_f("{0} is not a negative word in {1}", inQuotes(word), options.library));
      allThere = false;
    }
  }
  say(_n("{0} negative word removed from {1}", "{0} negative words removed from {1}", removed, withThousands(removed), options.library));
  return allThere ? kExitDone : kExitFailed;
}

}  // namespace

int runLibrary(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe on standard output then shows as a write error with its
  // reason, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  const LibraryOptions& options = *parsed.options;
  try {
    switch (options.command) {
      case Command::Export: return runExport(options);
      case Command::Import: return runImport(options);
      case Command::History: return runHistory(options);
      case Command::Stats: return runStats(options);
      case Command::Roots:
      case Command::Groups: return runRootsOrGroups(options);
      case Command::Report: return runReport(options);
      case Command::Negative: return runNegative(options);
    }
  } catch (const LibraryError& error) {
    say(error.what());
  } catch (const ExportError& error) {
    say(error.what());
  } catch (const roots::WordListError& error) {
    say(error.what());
  } catch (const std::bad_alloc&) {
    say(_("out of memory"));
  }
  return kExitFailed;
}

}  // namespace quorvane::library
