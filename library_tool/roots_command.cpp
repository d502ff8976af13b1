// quorvane-library roots and groups: the roots of a library's keywords, or the keywords in groups by root.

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
#include "library/exchange/export_output.h"
#include "library/exchange/root_rows.h"
#include "library/exchange/table_writer.h"
#include "library/library_file.h"
#include "library/roots/root_index.h"
#include "library/roots/root_setup.h"

namespace quorvane::library {

using cli::StatusLine;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

// The table output of roots and groups: a file (CSV, or a workbook by its
// extension) put in place only when complete, or CSV on standard output.
struct TableOutput {
  // The name used in messages when no -o is given; it is replaced by the file's name when there is
  // one.
  std::string name = _("standard output");
  // A default ExportOutput stands for standard output; a file target replaces it with one built on
  // the path.
  std::unique_ptr<ExportOutput> file = std::make_unique<ExportOutput>();
  std::unique_ptr<TableWriter> writer;
};

// Nothing after saying why (the output is the library itself).
std::optional<TableOutput> openTableOutput(const LibraryOptions& options, const fs::path& libraryPath,
                                           const std::string& sheetName, const std::vector<TableColumn>& columns) {
  TableOutput output;
  if (options.output) {
    output.name = *options.output;
    const fs::path target = files::pathFromUtf8(*options.output);
    std::error_code error;
    if (fs::equivalent(target, libraryPath, error)) {
      say(_f("cannot write {0}: it is the library itself", output.name));
      return std::nullopt;
    }
    output.file = std::make_unique<ExportOutput>(target);
    // The workbook writer is chosen by the name's extension. The folder is the target's directory,
    // or "." when the name has none, so "out.xlsx" gives ".".
    if (endsWithXlsx(output.name)) {
      output.file->checkWritable(output.name);
      const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
      output.writer = makeXlsxTableWriter(output.file->partial(), output.name, folder, sheetName, columns);
    }
  }
  // CSV covers both a file without the workbook extension and standard output.
  if (!output.writer) output.writer = makeCsvTableWriter(csvTarget(output.file->openForCsv(output.name)), output.name, columns);
  return output;
}

// Reads the library's keywords into the index, the status line counting
// them; false when stopped.
bool readKeywords(Database& database, roots::RootIndex& index, StatusLine& status, const char* command,
                  const std::vector<std::string>& excludedKeys) {
  // The total is queried only for the progress message, so it is 0 when no live status line will
  // show it.
  const std::int64_t keywords = status.live() ? database.queryInteger("SELECT count(*) FROM keyword") : 0;
  // The callback's false (on a stop request) makes addLibraryKeywords return false, which is
  // passed on as the stopped result.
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
  // This untranslated name is also the workbook's sheet name when it is passed to openTableOutput.
  const char* command = listingRoots ? "roots" : "groups";  // the command's name, not translated
  std::vector<std::string> excludedKeys;
  if (!collectExcluded(options, excludedKeys)) return kExitFailed;
  const std::unique_ptr<roots::RootSetup> setup = makeRootSetup(options);
  const fs::path libraryPath = files::pathFromUtf8(options.library);
  Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "read");

  // The boolean is true exactly for the columns later filled with writer.number, and false for
  // those filled with writer.text.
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
      // Each root listed by listRoots with options.minKeywords becomes one row. Its example is a
      // keyword index, turned into text at the fifth column.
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
      // A group gives one row per keyword, with the group's name repeated on each, so groupCount
      // and rowsWritten differ.
      for (const roots::Group& group : roots::groupKeywords(index, options.minKeywords)) {
        ++groupCount;
        for (const roots::KeywordIndex k : group.keywords) {
          writer.text(group.name);
          writer.text(index.keyword(k));
          writer.number(index.total(k));
          writer.number(index.today(k));
          writer.text(index.rootsText(k));
          writer.endRow();
          // The stop request is checked only every 4096 rows. The break leaves the keyword loop,
          // and the check after it leaves the group loop.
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
  // On a stop, the writer is never finished and the file never completed, so a file target is not
  // put in place.
  if (stopped) {
    say(options.output ? _f("stopped: {0} is not written", output->name) : _("stopped"));
    return kExitStopped;
  }
  // The writer has to finish before complete() puts the file in place, or the file would be put in
  // place unfinished.
  output->writer->finish();
  output->file->complete(output->name);
  const std::string keywords = _n("{0} keyword", "{0} keywords", index.keywordCount(),
                                  withThousands(index.keywordCount()));
  if (listingRoots) {
    say(_n("{0} root of {1} written to {2}, {3}", "{0} roots of {1} written to {2}, {3}", rowsWritten,
           withThousands(rowsWritten), keywords, output->name, secondsText(status.elapsedSeconds())));
  } else {
    // The plural follows groupCount, but {0} is the keyword text and {1} the group count, so 1,234
    // keywords in 2 groups reads "1,234 keywords in 2 groups written to …".
    say(_n("{0} in {1} group written to {2}, {3}", "{0} in {1} groups written to {2}, {3}", groupCount, keywords,
           withThousands(groupCount), output->name, secondsText(status.elapsedSeconds())));
  }
  return kExitDone;
}

}  // namespace quorvane::library
