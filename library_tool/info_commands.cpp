// quorvane-library history and stats: a keyword's figures day by day, and what a library holds.

#include "library_tool/subcommands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "cli/terminal_text.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/library_info.h"
#include "library/library_file.h"
#include "text/keyword_key.h"

namespace quorvane::library {

using cli::inQuotes;
using files::signedWithThousands;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

int runHistory(const LibraryOptions& options) {
  if (!isUtf8Argument(options.keyword, _("keyword"))) return kExitFailed;
  Database database = openLibrary(files::pathFromUtf8(options.library), OpenMode::ReadOnly, "read");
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
  const fs::path path = files::pathFromUtf8(options.library);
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
  const std::string mebibytes = files::oneDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0));
  text += label(_("file size")) + _f("{0} bytes ({1} MiB)", withThousands(bytes), mebibytes);
  if (logBytes > 0) text += _f(", and {0} bytes of write-ahead log", withThousands(logBytes));
  text += "\n";
  return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
}

}  // namespace quorvane::library
