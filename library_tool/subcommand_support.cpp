// What quorvane-library's subcommands share: the program's messages and the reading of the filters.

#include "library_tool/subcommands.h"

#include <filesystem>
#include <optional>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "files/word_list_file.h"
#include "i18n/translate.h"
#include "library/roots/root_setup.h"
#include "library/server_address.h"
#include "text/keyword_key.h"

namespace quorvane::library {

using cli::inQuotes;
using files::withThousands;
using i18n::_f;
using i18n::_n;

void say(const std::string& line) { cli::sayLine(kProgram, line); }

CsvTarget csvTarget(std::FILE* stream) {
  // Any stream other than standard output, or standard output that is not a console, is returned
  // as it is. Only console output gets the lambda that writes through the console.
  if (stream != stdout || !cli::standardOutput().toConsole()) return stream;
  return {stream, [](std::string_view utf8) { return cli::standardOutput().write(utf8); }};
}

std::string secondsText(double seconds) { return _f("{0} s", files::oneDecimal(seconds)); }

std::string importCounts(const ImportCounts& counts) {
  // The plural form is chosen by the added count alone: 1 added and 5 known gives the singular "1
  // new keyword, 5 already known".
  return _n("{0} new keyword, {1} already known", "{0} new keywords, {1} already known", counts.added,
            withThousands(counts.added), withThousands(counts.known));
}

std::string libraryName(const LibraryOptions& options) {
  // Only server addresses are altered, so that a password never reaches a message. A file path is
  // shown as given.
  return isServerAddress(options.library) ? withoutPassword(options.library) : options.library;
}

bool isUtf8Argument(std::string_view text, const std::string& what) {
  if (files::isValidUtf8(text)) return true;
  say(_f("{0} {1} is not UTF-8 text", what, inQuotes(text)));
  return false;
}

bool collectExcluded(const LibraryOptions& options, std::vector<std::string>& keys) {
  // A non-empty error is how the reading reports failure. The error is printed and nothing is
  // added to keys.
  const cli::NegativeWordsReading reading = cli::readNegativeWords(options.exclude, options.excludeFiles);
  if (!reading.error.empty()) {
    say(reading.error);
    return false;
  }
  // Keys are appended, so entries already in the vector stay.
  for (const std::string& word : reading.words) keys.push_back(text::normaliseKeyword(word));
  return true;
}

bool buildFilter(const LibraryOptions& options, ExportFilter& filter) {
  // Steps run in this order and the first failure returns false, leaving the filter partly filled.
  if (!collectExcluded(options, filter.excludedWords)) return false;
  for (const std::string& text : options.contains) {
    if (!isUtf8Argument(text, "--contains")) return false;
    filter.containedTexts.push_back(text::normaliseKeyword(text));
  }
  if (options.under) {
    if (!isUtf8Argument(*options.under, "--under")) return false;
    // underKey is set only when --under was given.
    filter.underKey = text::normaliseKeyword(*options.under);
  }
  filter.minTotal = options.minTotal;
  filter.minToday = options.minToday;
  filter.maxLength = options.maxLength;
  return true;
}

std::unique_ptr<roots::RootSetup> makeRootSetup(const LibraryOptions& options) {
  const auto path = [](const std::optional<std::string>& file) -> std::optional<std::filesystem::path> {
    // An absent option stays absent; a given one is converted from UTF-8 to a path.
    if (!file) return std::nullopt;
    return files::pathFromUtf8(*file);
  };
  return roots::makeRootSetup(path(options.wordsFile), path(options.stopRootsFile));
}

}  // namespace quorvane::library
