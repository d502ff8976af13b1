#pragma once

// The command line of quorvane-library: one subcommand and its options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/exchange/export_rows.h"
#include "library/report/report_html.h"

namespace quorvane::library {

enum class Command { Export, Import, History, Stats, Roots, Groups, Report, Negative, Copy, Upgrade };

// What `negative` does with the library's stored negative words.
enum class NegativeAction { List, Add, Remove, Import };

struct LibraryOptions {
  Command command = Command::Stats;
  std::string library;  // FILE, or a server's address
  bool quiet = false;

  // export (exclude and excludeFiles: roots, groups and report too)
  std::optional<std::string> output;  // nothing: standard output
  std::vector<std::string> exclude;
  std::vector<std::string> excludeFiles;
  std::vector<std::string> contains;
  std::optional<std::int64_t> minTotal;
  std::optional<std::int64_t> minToday;
  std::optional<std::size_t> maxLength;
  std::optional<std::string> under;
  ExportOrder order = ExportOrder::Recorded;

  // import, negative import
  std::vector<std::string> lists;

  // negative
  NegativeAction negativeAction = NegativeAction::List;
  std::vector<std::string> words;  // add, remove

  // history
  std::string keyword;

  // copy: FROM is `library`
  std::string target;  // TO
  bool merge = false;

  // roots, groups, report (-o above is their output too; report needs it)
  std::size_t minKeywords = 3;
  std::optional<std::string> wordsFile;      // the user's words, added to the built-in ones
  std::optional<std::string> stopRootsFile;  // replaces the default stop roots

  // report
  ReportLanguage language = ReportLanguage::Chinese;
};

struct ParsedCommandLine {
  std::optional<LibraryOptions> options;  // nothing: exit with exitCode
  int exitCode = 0;
};

// --help (of the program or of a subcommand) prints the usage to standard
// output and gives exit code 0; a mistake prints one line to standard error
// and gives 1.
[[nodiscard]] ParsedCommandLine parseCommandLine(int argc, char** argv);

}  // namespace quorvane::library
