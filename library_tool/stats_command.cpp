// quorvane-library stats: where a library is, its format and what it holds,
// the same counts for a file and for a library on a server.

#include "library_tool/subcommands.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/console.h"
#include "cli/terminal_text.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/library_info.h"
#include "library/library_file.h"
#include "library/server_address.h"
#include "library/server_library_stats.h"

namespace quorvane::library {
namespace {

using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

// The labels in a column of their own, whatever their language's widths.
std::string label(const std::string& name) { return cli::paddedTo(name, 20); }

// Counts come from queries as signed integers, while withThousands takes an unsigned one.
std::string count(std::int64_t n) { return withThousands(static_cast<std::uint64_t>(n)); }

std::string sizeText(std::uint64_t bytes) {
  // The size in mebibytes is bytes divided by 1,048,576, so 3,145,728 bytes gives oneDecimal of
  // 3.0.
  const std::string mebibytes = files::oneDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0));
  return _f("{0} bytes ({1} MiB)", withThousands(bytes), mebibytes);
}

// The lines both kinds of library share, place and format first.
std::string statsText(const std::string& place, std::int64_t format, const LibraryStats& stats) {
  std::string text;
  text += label(_("library")) + place + "\n";
  text += label(_("format")) + std::to_string(format) + "\n";
  text += label(_("keywords")) + count(stats.keywords) + "\n";
  text += label(_("expanded keywords")) + count(stats.expanded) + "\n";
  text += label(_("with volumes")) + count(stats.withVolumes) + "\n";
  text += label(_("days covered")) + count(stats.days);
  // The date range is added only when a first day is known.
  if (!stats.firstDay.empty()) text += _f(" ({0} to {1})", stats.firstDay, stats.lastDay);
  text += "\n";
  // The negative-word line appears only when there are negative words, and it also says how many
  // keywords they hide.
  if (stats.negativeWords > 0) {
    const auto hidden = static_cast<std::uint64_t>(stats.hidden);
    text += label(_("negative words")) + count(stats.negativeWords) +
            _n(", hiding {0} keyword", ", hiding {0} keywords", hidden, withThousands(hidden)) + "\n";
  }
  return text;
}

int fileStats(const LibraryOptions& options) {
  const fs::path path = files::pathFromUtf8(options.library);
  Database database = openLibrary(path, OpenMode::ReadOnly, "read");
  const std::int64_t format = database.queryInteger("PRAGMA user_version");
  const LibraryStats stats = libraryStats(database);
  std::error_code error;
  // The error_code overloads keep a failed size or existence check from throwing.
  const std::uintmax_t bytes = fs::file_size(path, error);
  // The write-ahead log's name is the library's full name with "-wal" appended, so "lib.db" gives
  // "lib.db-wal"; += appends instead of replacing the extension.
  fs::path log = path;
  log += "-wal";
  const std::uintmax_t logBytes = fs::exists(log, error) ? fs::file_size(log, error) : 0;

  std::string text = statsText(options.library, format, stats);
  text += label(_("file size")) + sizeText(bytes);
  if (logBytes > 0) text += _f(", and {0} bytes of write-ahead log", withThousands(logBytes));
  text += "\n";
  // The exit code depends on the write, so a closed pipe on standard output gives 1.
  return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
}

int serverStats(const LibraryOptions& options) {
  ServerLibrary library = openServerLibrary(options.library, OpenMode::ReadOnly, "read");
  const LibraryStats stats = serverLibraryStats(library);
  const std::int64_t bytes = serverLibraryBytes(library);
  // The address is printed without its password.
  std::string text = statsText(withoutPassword(options.library), library.format, stats);
  text += label(_("size on the server")) + sizeText(static_cast<std::uint64_t>(bytes)) + "\n";
  return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
}

}  // namespace

int runStats(const LibraryOptions& options) {
  // A server address and a file path give the same lines through statsText; only the size line
  // differs.
  return isServerAddress(options.library) ? serverStats(options) : fileStats(options);
}

}  // namespace quorvane::library
