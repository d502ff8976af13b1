/*
 * Builds quorvane-batch's command line with CLI11. Each option writes into BatchOptions or into a
 * local, and range validators reject bad numbers with translated messages. After parsing, the
 * optional fields are set only for options that were actually given, so an absent one stays empty.
 * Help, version and parse errors end in a ParsedCommandLine with no options and an exit code.
 * resumeCommand rebuilds the call with --resume, for pasting after an interruption.
 */
#include "batch/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <system_error>
#include <string_view>

#include "cli/console.h"
#include "cli/parser_texts.h"
#include "i18n/translate.h"
#include "mining/fetch.h"
#include "quorvane/version.h"
#include "service/keyword_service.h"

namespace quorvane::batch {

using cli::quotedArgument;
using cli::quotedProgram;
using cli::sayLine;
using cli::standardOutput;
using i18n::_;
using i18n::_f;

namespace {

constexpr const char* kProgram = "quorvane-batch";

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  // The language is chosen first, because the texts below are translated as they are built.
  i18n::useLanguageOf(argc, argv);
  BatchOptions options;
  CLI::App app{_("Mines long-tail keywords from the keyword service, breadth first, into a CSV file."), kProgram};
  app.get_formatter()->column_width(24);
  // The program has no "/option" spelling: on Windows, too, a seed, a word
  // or a file beginning with '/' is that argument as it is.
  app.allow_windows_style_options(false);
  cli::useParserTexts(app, std::string(kProgram) + " " + std::string(kVersion));

  // Options whose absence means something are read into locals, since a default such as 0 or an
  // empty string could not tell "not given" from a given value. They are copied into the optional
  // fields only after parsing, by count.
  std::string seedsFile;
  std::string output;
  std::uint64_t limit = 0;
  std::string host;
  // Ranges keep out numbers that would make no sense; their text stays out
  // of the help, which names each value and its default instead.
  const auto range = [](std::uint64_t low, std::uint64_t high) {
    return CLI::Validator(
        [low, high](std::string& value) -> std::string {
          std::uint64_t number = 0;
          // The whole value must parse as an unsigned number. from_chars accepts no sign for an
          // unsigned type, so "-1" is reported as not a whole number, and "5x" fails on its
          // trailing byte.
          const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
          // A value beyond 64 bits is reported against the validator's upper bound, not the
          // type's.
          if (ec == std::errc::result_out_of_range) return _f("{0} is too large (at most {1})", value, high);
          if (ec != std::errc{} || end != value.data() + value.size()) return _f("{0} is not a whole number", value);
          if (number < low || number > high) {
            return _f("{0} is not between {1} and {2}", value, low, high);
          }
          return {};
        },
        "");
  };
  // SEED is added before the defaults change below, so the TakeLast policy is not applied to it.
  app.add_option("SEED", options.seedArguments, _("keywords to start from, before those of --seeds"));
  // An option given twice takes its last value, as in most command-line
  // tools: a script can add to a command line without editing it.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("-i,--seeds", seedsFile,
                 _("seeds, one per line: UTF-8 (with or without BOM) or GBK; '-' reads standard input; "
                 "blank lines and lines starting with # are skipped"))
      ->type_name("FILE");
  app.add_option("-d,--depth", options.depth,
                 _("rounds of expansion: 0 the seeds alone, 1 their recommended words, 2 theirs too ..."))
      ->type_name("N")
      ->capture_default_str()
      ->check(range(0, mining::kMostDepth));
  app.add_option("-o,--output", output, _("the CSV file to write (default: standard output; with --library, none)"))
      ->type_name("FILE");
  app.add_flag("--volumes", options.volumes, _("also ask for each keyword's search volumes (columns today,total)"));
  app.add_option("--pause", options.pauseMs, _("at least this many milliseconds between two requests"))
      ->type_name("MS")
      ->capture_default_str()
      ->check(range(0, mining::kMostPauseMs));
  app.add_option("--retries", options.retries, _("try a failed request this many more times, after 1 s, 2 s, 4 s ..."))
      ->type_name("N")
      ->capture_default_str()
      ->check(range(0, 100));
  app.add_flag("--resume", options.resume, _("go on with an interrupted run into the existing --output FILE"));
  // The limit runs from 1 to 2^40 (1,099,511,627,776); 0 is refused, because no limit is expressed
  // by leaving the option out.
  app.add_option("--limit", limit, _("stop once this many keywords are in the output (default: no limit)"))
      ->type_name("N")
      ->check(range(std::uint64_t{1}, std::uint64_t{1} << 40));
  app.add_option("--host", host,
                 _f("the keyword service (default: $QUORVANE_SERVICE_HOST, else the demo service at {0})",
                    kDefaultServiceHost))
      ->type_name("H[:P]");
  std::string library;
  app.add_option("--library", library,
                 _("mine into this keyword library (made when missing), a file or a PostgreSQL server's "
                 "postgresql://user@host:port/database: every keyword reached is kept, and what it holds is not "
                 "fetched again; without -o no CSV is written"))
      ->type_name("FILE|URI");
  app.add_option("--max-age", options.maxAgeDays,
                 _("with --library, fetch again a keyword's words recorded this many days ago or more "
                 "(0: always fetch)"))
      ->type_name("DAYS")
      ->capture_default_str()
      ->check(range(0, 36'500));
  app.add_option("--lease", options.leaseSeconds,
                 _("with --library, runs mining into it at once never ask a keyword twice: each claims what it asks, "
                 "and a claim that its run stops renewing (killed, or cut off) goes to the others after this long"))
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(range(1, 86'400));
  // Repeatable options replace the TakeLast default with TakeAll. allow_extra_args(false) makes
  // each --exclude take one word, so a seed that follows is not swallowed as a second negative
  // word.
  app.add_option("--exclude", options.excludeWords,
                 _("a negative word: recommended words holding it (case, width and blanks aside) are dropped, "
                 "neither written, expanded nor kept; repeatable; seeds are always kept"))
      ->type_name("WORD")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--exclude-file", options.excludeFiles,
                 _("negative words, one per line, read as --seeds files are; repeatable"))
      ->type_name("FILE")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("-j,--jobs", options.jobs,
                 _("requests in flight at once, each on a kept-alive connection of its own; the output is the "
                 "same for any number"))
      ->type_name("N")
      ->capture_default_str()
      ->check(range(1, mining::kMostJobs));
  double rate = 0;
  app.add_option("--rate", rate, _("at most this many requests start in any second, across jobs (default: no limit)"))
      ->type_name("R")
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            double number = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (ec != std::errc{} || end != value.data() + value.size()) return _f("{0} is not a number", value);
            // The test is written as a negation so that a parsed "nan", for which every comparison
            // is false, is refused as well.
            if (!(number >= 0.01 && number <= 1000)) return _f("{0} is not between {1} and {2}", value, "0.01", "1000");
            return {};
          },
          ""));
  app.add_option("--give-up", options.giveUpSeconds,
                 _("end the run, as Ctrl-C does, once the service has refused every request for this many seconds"))
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(range(1, 7 * 86'400));
  app.add_flag("-q,--quiet", options.quiet, _("no progress display"));
  // An empty group keeps --backoff-ms and --new-connections out of the help.
  app.add_option("--backoff-ms", options.backoffMs)->group("")->check(range(0, 3'600'000));
  app.add_flag("--new-connections", options.newConnections)->group("");
  app.footer(
      _("Exit codes: 0 done, 1 bad input or unwritable output, 2 some keywords failed (listed on standard error),\n"
      "3 the service refused every request for --give-up seconds, 4 the library's server was out of reach for\n"
      "--give-up seconds, 130 stopped by Ctrl-C or SIGTERM. An\n"
      "interrupted run into a FILE goes on with --resume; one with --library goes on when the same command runs\n"
      "again. A refusal (HTTP 429 or 503, a cut connection, a page that is no answer) is never taken for an\n"
      "answer: the run slows down and asks again."));

  // Help and version arrive as CLI11 exceptions. Help ends with 0 even when standard output cannot
  // be written, while version gives 1 in that case. Any other parse error prints one line on
  // standard error and gives 1.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    static_cast<void>(standardOutput().write(app.help()));
    return {std::nullopt, 0};
  } catch (const CLI::CallForVersion& version) {
    return {std::nullopt, standardOutput().write(std::string(version.what()) + "\n") ? 0 : 1};
  } catch (const CLI::ParseError& error) {
    sayLine(kProgram, _f("{0} (see {1} --help)", cli::parseErrorText(error), kProgram));
    return {std::nullopt, 1};
  }
  // The count, not the value, decides: an empty --host or --library given on purpose still becomes
  // a present, empty value.
  if (app.count("--seeds") > 0) options.seedsFile = seedsFile;
  // "-o -" is standard output, as for most tools that write files.
  if (app.count("--output") > 0 && output != "-") options.output = output;
  if (app.count("--limit") > 0) options.limit = limit;
  if (app.count("--host") > 0) options.host = host;
  if (app.count("--library") > 0) options.library = library;
  if (app.count("--rate") > 0) options.rate = rate;
  return {options, 0};
}

std::string resumeCommand(int argc, char** argv, Shell shell) {
  // The program as it was called, so that the line can be pasted as it is.
  std::string command = argc > 0 && argv[0][0] != '\0' ? quotedProgram(argv[0], shell) : std::string(kProgram);
  // The first pass looks for --resume among the options and stops at "--", because a "--resume"
  // after it is a seed, not the flag.
  bool resumeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    resumeGiven = resumeGiven || argument == "--resume";
  }
  // When --resume is already given nothing is added. Otherwise it goes in just before "--", or at
  // the end when there is none. For example, prog -o out.csv -- a b becomes prog -o out.csv
  // --resume -- a b.
  bool resumeAdded = resumeGiven;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After "--" every argument is a seed, so --resume goes before it.
    if (argument == "--" && !resumeAdded) {
      command += " --resume";
      resumeAdded = true;
    }
    command += ' ';
    command += quotedArgument(argument, shell);
  }
  if (!resumeAdded) command += " --resume";
  return command;
}

}  // namespace quorvane::batch
