#pragma once

// quorvane-library's subcommands, a file each, and what they share: the
// program's one-line messages and the reading of the filters that several of
// them take. Each gives the process's exit code (library_tool/run.h); a
// library that cannot be opened or read throws, and runLibrary says why.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/exchange/export_rows.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/keyword_import.h"
#include "library/roots/root_setup.h"
#include "library_tool/options.h"
#include "library_tool/run.h"

namespace quorvane::library {

inline constexpr const char* kProgram = "quorvane-library";

// One line on standard error, after the program's name.
void say(const std::string& line);

// "12.3 s".
[[nodiscard]] std::string secondsText(double seconds);
// "12 new keywords, 3 already known".
[[nodiscard]] std::string importCounts(const ImportCounts& counts);

// The library as messages name it: a server's address without its password.
[[nodiscard]] std::string libraryName(const LibraryOptions& options);

// A text from the command line that must be UTF-8; says which when it is not.
[[nodiscard]] bool isUtf8Argument(std::string_view text, const std::string& what);
// The normalised negative words of --exclude and --exclude-file; false after
// saying what is wrong.
[[nodiscard]] bool collectExcluded(const LibraryOptions& options, std::vector<std::string>& keys);
// The export's filter from the options; false after saying what is wrong.
[[nodiscard]] bool buildFilter(const LibraryOptions& options, ExportFilter& filter);
// Where CSV for the stream goes: standard output that is a Windows console
// takes it through the console's writer, as text it can show.
[[nodiscard]] CsvTarget csvTarget(std::FILE* stream);
// The segmenter and stop roots of --words and --stop-roots; throws
// roots::WordListError for a word list that cannot be read.
[[nodiscard]] std::unique_ptr<roots::RootSetup> makeRootSetup(const LibraryOptions& options);

[[nodiscard]] int runExport(const LibraryOptions& options);
[[nodiscard]] int runImport(const LibraryOptions& options);
[[nodiscard]] int runHistory(const LibraryOptions& options);
[[nodiscard]] int runStats(const LibraryOptions& options);
[[nodiscard]] int runRootsOrGroups(const LibraryOptions& options);
[[nodiscard]] int runReport(const LibraryOptions& options);
[[nodiscard]] int runNegative(const LibraryOptions& options);
[[nodiscard]] int runCopy(const LibraryOptions& options);
[[nodiscard]] int runUpgrade(const LibraryOptions& options);

}  // namespace quorvane::library
