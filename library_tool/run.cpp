/*
 * Parses the command line, then hands the options to the one runner its command names, with roots
 * and groups sharing one. A parse that gives no options returns the parser's own exit code. Errors
 * of the four caught kinds are each said as one line and give exit code 1.
 */
#include "library_tool/run.h"

#include <csignal>
#include <new>

#include "i18n/translate.h"
#include "library/exchange/export_output.h"
#include "library/library_file.h"
#include "library/roots/word_list.h"
#include "library/server_address.h"
#include "library_tool/subcommands.h"

namespace quorvane::library {

int runLibrary(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe on standard output then shows as a write error with its
  // reason, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  // Either --help (exit code 0) or a mistake on the command line (exit code 1); the parser has
  // already printed what it had to.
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
      case Command::Copy: return runCopy(options);
      case Command::Upgrade: return runUpgrade(options);
    }
  } catch (const LibraryError& error) {
    say(error.what());
  } catch (const ExportError& error) {
    say(error.what());
  } catch (const roots::WordListError& error) {
    say(error.what());
  } catch (const std::bad_alloc&) {
    say(i18n::_("out of memory"));
  }
  // Reached after a caught error, whose message has already been said.
  return kExitFailed;
}

}  // namespace quorvane::library
