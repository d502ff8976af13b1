#pragma once

// The command line of quorvane-batch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/shell_quoting.h"

namespace quorvane::batch {

using cli::Shell;
using cli::kNativeShell;


struct BatchOptions {
  std::vector<std::string> seedArguments;
  std::optional<std::string> seedsFile;
  int depth = 1;
  std::optional<std::string> output;  // nothing: standard output
  bool volumes = false;
  int pauseMs = 100;
  int retries = 2;
  bool resume = false;
  std::optional<std::uint64_t> limit;
  std::optional<std::string> host;
  bool quiet = false;
  // The keyword library to mine into; with it, answers fetched less than
  // maxAgeDays ago and volumes of today are taken from it.
  std::optional<std::string> library;
  int maxAgeDays = 30;
  // How long this run's claims on requests hold other runs mining into the
  // library back without being renewed: a killed run's are taken over after.
  int leaseSeconds = 60;
  // Negative words: a recommended word holding one is dropped.
  std::vector<std::string> excludeWords;
  std::vector<std::string> excludeFiles;
  // The first wait before a retry; each later one doubles it. Not in --help:
  // tests shorten it so that their retries take milliseconds.
  int backoffMs = 1000;
  // Requests in flight at once, each on a kept-alive connection of its own.
  int jobs = 1;
  // Starts a second at most, across jobs.
  std::optional<double> rate;
  // Seconds of refusals with no answer between them after which the run ends.
  int giveUpSeconds = 600;
  // A new connection for every request, as the window does. Not in --help:
  // the benchmarks compare it with kept-alive connections.
  bool newConnections = false;
};

struct ParsedCommandLine {
  std::optional<BatchOptions> options;  // nothing: exit with exitCode
  int exitCode = 0;
};

// Parses the arguments. --help prints the usage to standard output and gives
// exit code 0; a mistake prints one line to standard error and gives 1.
[[nodiscard]] ParsedCommandLine parseCommandLine(int argc, char** argv);

// The command line again, program name included, quoted for the shell (by
// default the system's own: a POSIX shell, or cmd.exe on Windows), with
// --resume added when it is missing: what the user types to go on after an
// interruption.
[[nodiscard]] std::string resumeCommand(int argc, char** argv, Shell shell = kNativeShell);

}  // namespace quorvane::batch
