// quorvane-library export: the library's keywords, filtered and ordered, as CSV or a workbook.

#include "library_tool/subcommands.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/negative_word_options.h"
#include "cli/platform.h"
#include "cli/status_line.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/export_output.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/library_info.h"
#include "library/exchange/server_export_rows.h"
#include "library/exchange/server_keyword_reads.h"
#include "library/library_file.h"
#include "library/server_address.h"
#include "library/server_library.h"

namespace quorvane::library {

using cli::inQuotes;
using cli::StatusLine;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

int runExport(const LibraryOptions& options) {
  ExportFilter filter;
  // Filter options that buildFilter refuses end the command before any library is opened.
  if (!buildFilter(options, filter)) return kExitFailed;

  // The library, a file or a server, as what the export asks of it.
  const bool onServer = isServerAddress(options.library);
  // Only a file library has a path, and it is used below to refuse writing the export over the
  // library.
  const fs::path libraryPath = onServer ? fs::path() : files::pathFromUtf8(options.library);
  std::optional<Database> database;
  std::optional<ServerLibrary> server;
  // Exactly one of database and server is filled, and every later read chooses by which one holds
  // a value.
  if (onServer) {
    server.emplace(openServerLibrary(options.library, OpenMode::ReadOnly, "export"));
  } else {
    database.emplace(openLibrary(libraryPath, OpenMode::ReadOnly, "export"));
  }
  // --under must name a keyword that is in the library. The lookup uses the filter's key, while
  // the message shows the text as typed.
  if (filter.underKey && !(server ? findServerKeyword(server->connection, *filter.underKey).has_value()
                                  : findKeyword(*database, *filter.underKey).has_value())) {
    say(_f("--under {0}: no such keyword in {1}", inQuotes(*options.under), libraryName(options)));
    return kExitFailed;
  }

  std::string outputName = _("standard output");
  // Without -o the export goes to standard output and is always CSV.
  std::unique_ptr<ExportOutput> output = std::make_unique<ExportOutput>();
  std::unique_ptr<ExportWriter> writer;
  if (options.output) {
    outputName = *options.output;
    const fs::path target = files::pathFromUtf8(*options.output);
    std::error_code error;
    // fs::equivalent with an error code gives false when either path is missing, so a new output
    // file passes; only an existing path to the library file itself is refused.
    if (!onServer && fs::equivalent(target, libraryPath, error)) {
      say(_f("cannot write {0}: it is the library itself", outputName));
      return kExitFailed;
    }
    output = std::make_unique<ExportOutput>(target);
    // A .xlsx name is checked for writing first. The workbook is then written through the output's
    // partial file, with the target's folder ("." for a bare name) handed to the writer.
    if (endsWithXlsx(outputName)) {
      output->checkWritable(outputName);
      const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
      writer = makeXlsxWriter(output->partial(), outputName, folder);
    }
  }
  // Any output that got no workbook writer, standard output included, gets CSV.
  if (!writer) writer = makeCsvWriter(csvTarget(output->openForCsv(outputName)), outputName);

  StatusLine status(stderr, cli::isTerminal(stderr) && !options.quiet);
  std::int64_t keywords = 0;
  // The keyword total is counted only for a live status line, the only place it shows; otherwise
  // it stays 0.
  if (status.live()) {
    keywords = server ? serverKeywordCount(server->connection) : database->queryInteger("SELECT count(*) FROM keyword");
  }
  cli::installStopHandlers();
  // Returning false stops the export, and exportRows or exportServerRows then give an empty result
  // instead of counts.
  const ExportProgress progress = [&](const ExportCounts& sofar) {
    if (status.due()) {
      status.show(_f("export: {0} of {1} keywords read, {2} written", withThousands(sofar.read),
                     withThousands(static_cast<std::uint64_t>(keywords)), withThousands(sofar.written)));
    }
    return !cli::stopRequested();
  };
  const auto counts = server ? exportServerRows(server->connection, filter, options.order, *writer, progress)
                             : exportRows(*database, filter, options.order, *writer, progress);
  status.clear();
  // On a stop, a named file gets neither finish nor complete. Standard output is finished, so the
  // rows the writer held follow those already out.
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
  // The writer finishes its content before the output is completed under its name.
  writer->finish();
  output->complete(outputName);
  say(_n("{0} keyword written to {1}, {2}", "{0} keywords written to {1}, {2}", counts->written,
         withThousands(counts->written), outputName, secondsText(status.elapsedSeconds())));
  return kExitDone;
}

}  // namespace quorvane::library
