#pragma once

// The command line of quorvane-library: one subcommand and its options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/cli/export_rows.h"

namespace quorvane::library {

enum class Command { Export, Import, History, Stats };

struct LibraryOptions {
  Command command = Command::Stats;
  std::string library;  // FILE
  bool quiet = false;

  // export
  std::optional<std::string> output;  // nothing: standard output
  std::vector<std::string> exclude;
  std::vector<std::string> excludeFiles;
  std::vector<std::string> contains;
  std::optional<std::int64_t> minTotal;
  std::optional<std::int64_t> minToday;
  std::optional<std::size_t> maxLength;
  std::optional<std::string> under;
  ExportOrder order = ExportOrder::Recorded;

  // import
  std::vector<std::string> lists;

  // history
  std::string keyword;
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
