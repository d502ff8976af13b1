/*
 * Parses the quorvane-library command line with CLI11 into a LibraryOptions and an exit code. Each
 * subcommand binds its positionals and flags straight into the options. Values whose presence
 * matters (output, the minima, --under, --sort, --words, --stop-roots) are parsed into locals
 * first and copied in after parsing only when given. Help, version and parse errors are answered
 * here and return no options, with the code to exit with. A successful parse returns the options
 * with 0.
 */
#include "library_tool/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <map>
#include <system_error>

#include "cli/console.h"
#include "cli/parser_texts.h"
#include "i18n/translate.h"
#include "quorvane/version.h"

namespace quorvane::library {
namespace {

// The program's name in the help, the version line and every parse error message.
constexpr const char* kProgram = "quorvane-library";

using i18n::_;
using i18n::_f;

// A whole number in [low, high]; its text stays out of the help.
CLI::Validator range(std::int64_t low, std::int64_t high) {
  // The empty description passed as the second argument keeps the range text out of the help; an
  // empty string returned from the check means the value passed.
  return CLI::Validator(
      [low, high](std::string& value) -> std::string {
        std::int64_t number = 0;
        // std::from_chars takes an optional '-' but no '+' or leading blanks, so "+3" or " 3" is
        // not a whole number; the whole text must be consumed, so "12x" fails too.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // A number beyond the int64 range is reported against high before the range test is
        // reached.
        if (ec == std::errc::result_out_of_range) return _f("{0} is too large (at most {1})", value, high);
        if (ec != std::errc{} || end != value.data() + value.size()) return _f("{0} is not a whole number", value);
        // With range(1, kLargest), as --max-length uses, a value of 0 is refused here.
        if (number < low || number > high) {
          return _f("{0} is not between {1} and {2}", value, low, high);
        }
        return {};
      },
      "");
}

// Its keys must match the names the --sort IsMember check accepts, since kOrders.at after parsing
// would throw for any other.
const std::map<std::string, ExportOrder> kOrders = {{"keyword", ExportOrder::Keyword},
                                                    {"total", ExportOrder::Total},
                                                    {"today", ExportOrder::Today},
                                                    {"first-seen", ExportOrder::FirstSeen}};

}  // namespace

// Called once with the raw arguments. The language is taken from them first, before any text below
// goes through _, and its result later picks the report's language.
ParsedCommandLine parseCommandLine(int argc, char** argv) {
  const i18n::Language language = i18n::useLanguageOf(argc, argv);
  LibraryOptions options;
  CLI::App app{_("Manages a keyword library that quorvane-batch --library mines into."), kProgram};
  // The width of the help's option-name column.
  app.get_formatter()->column_width(26);
  // No "/option" spelling on Windows either: a file or keyword beginning with
  // '/' is that argument as it is. Set before the subcommands, which take it.
  app.allow_windows_style_options(false);
  // Shared parser texts, and the version line made of the program name and kVersion, which
  // CallForVersion carries back.
  cli::useParserTexts(app, std::string(kProgram) + " " + std::string(kVersion));
  // --lang stands anywhere, after a command's name too.
  app.fallthrough();
  // Exactly one subcommand must be named; naming none or two is a parse error.
  app.require_subcommand(1);
  // An option given twice takes its last value, as in quorvane-batch; the
  // lists (--exclude, --contains, LIST) take every value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.footer(_f("Exit codes: 0 done, 1 bad input, a file that is not a keyword library, or a failed write;\n"
                "130 stopped by Ctrl-C or SIGTERM. '{0} COMMAND --help' tells more.",
                kProgram));

  std::string output;
  std::int64_t minTotal = 0;
  std::int64_t minToday = 0;
  std::int64_t maxLength = 0;
  std::string under;
  std::string order;
  // Every whole number up to 2^53 is exact in a double, and every numeric option's range check
  // stops here.
  constexpr std::int64_t kLargest = std::int64_t{1} << 53;  // figures beyond a spreadsheet's exact numbers

  CLI::App* exportCommand = app.add_subcommand(
      "export", _("write the library's keywords, filtered, as CSV (UTF-8 with BOM) or as an Excel workbook"));
  // FILE is required and goes straight into options.library; the other subcommands bind their
  // library argument the same way.
  exportCommand->add_option("FILE", options.library, _("the keyword library: a file or a server's address"))
      ->required();
  // Read into the local output and copied to options.output after parsing, unless it is "-".
  exportCommand->add_option("-o,--output", output,
                            _("the file to write; a name ending in .xlsx gives an Excel workbook "
                            "(default: CSV on standard output)"))
      ->type_name("OUT");
  // export, roots, groups and report leave out keywords holding a negative
  // word: the library's own, and these.
  const auto addExcludeOptions = [&](CLI::App* command) {
    // Each occurrence of --exclude takes one word: allow_extra_args(false) keeps a following
    // positional from being taken as another word, and TakeAll keeps every occurrence.
    command
        ->add_option("--exclude", options.exclude,
                     _("leave out keywords holding WORD (compared normalised: case, full-width forms and blanks "
                     "do not matter), besides those the library's negative words hide; repeatable"))
        ->type_name("WORD")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    command
        ->add_option("--exclude-file", options.excludeFiles,
                     _("negative words, one per line (UTF-8 or GBK; blank lines and lines starting with # skipped); "
                     "repeatable"))
        ->type_name("F")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
  };
  // export gets the exclude options directly; roots, groups and report get them through
  // addRootOptions.
  addExcludeOptions(exportCommand);
  exportCommand
      ->add_option("--contains", options.contains, _("keep only keywords holding TEXT (normalised); repeatable: all of them"))
      ->type_name("TEXT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  // Parsed into a local, so options.minTotal gets a value only when the option is given, and an
  // absent option stays apart from 0.
  exportCommand->add_option("--min-total", minTotal, _("keep only keywords whose latest total is at least N"))
      ->type_name("N")
      ->check(range(0, kLargest));
  exportCommand->add_option("--min-today", minToday, _("keep only keywords whose latest today figure is at least N"))
      ->type_name("N")
      ->check(range(0, kLargest));
  // At least 1, so a limit of 0 characters is refused.
  exportCommand->add_option("--max-length", maxLength, _("keep only keywords of at most N characters"))
      ->type_name("N")
      ->check(range(1, kLargest));
  exportCommand
      ->add_option("--under", under,
                   _("keep only KEYWORD and the keywords reached from it through the recorded answers"))
      ->type_name("KEYWORD");
  // Only the four names in kOrders pass, which lets kOrders.at after parsing find each one.
  exportCommand
      ->add_option("--sort", order,
                   _("keyword (text order), total or today (largest first), first-seen (earliest first); "
                   "default: the order they were recorded in"))
      ->type_name("ORDER")
      ->check(CLI::IsMember({"keyword", "total", "today", "first-seen"}));
  exportCommand->add_flag("-q,--quiet", options.quiet, _("no progress display"));
  exportCommand->footer(_("Figures are each keyword's latest; a keyword without figures is left out by --min-total "
                        "and --min-today.\nFilters combine: a keyword is written when it passes all of them."));

  CLI::App* importCommand = app.add_subcommand(
      "import", _("add the keywords of lists (the window's a.txt or b.txt, or any UTF-8 or GBK list) to the library"));
  // import binds FILE and every LIST straight into options; nothing of it is copied after parsing.
  importCommand->add_option("FILE", options.library, _("the keyword library (created when missing)"))->required();
  // LIST takes every list given, and runImport checks them all before the library is touched.
  importCommand->add_option("LIST", options.lists, _("keyword lists, one keyword per line"))->required();
  importCommand->add_flag("-q,--quiet", options.quiet, _("no progress display"));

  CLI::App* historyCommand = app.add_subcommand("history", _("show a keyword's volume figures, day by day"));
  historyCommand->add_option("FILE", options.library, _("the keyword library: a file or a server's address"))
      ->required();
  // Stored as typed; runHistory checks that it is UTF-8 and normalises it for the lookup.
  historyCommand->add_option("KEYWORD", options.keyword, _("the keyword (compared normalised)"))->required();

  CLI::App* statsCommand = app.add_subcommand("stats", _("tell where the library is and its format, count its "
                                                       "keywords, expanded keywords, keywords with volumes and "
                                                       "days, and tell its size"));
  // stats names its argument LIBRARY, not FILE, but binds it to the same options.library.
  statsCommand->add_option("LIBRARY", options.library, _("the keyword library: a file or a server's address"))
      ->required();

  CLI::App* copyCommand = app.add_subcommand(
      "copy", _("copy a whole library (keywords, answers, volumes, negative words, settings) between files and "
              "servers"));
  // copy reuses options.library for FROM and options.target for TO.
  copyCommand->add_option("FROM", options.library, _("the library to copy: a file or a server's address"))->required();
  copyCommand->add_option("TO", options.target,
                          _("where the copy goes: a new or empty file, or a database without a library"))
      ->required();
  // Only sets options.merge; runCopy passes it on to copyLibrary.
  copyCommand->add_flag("--merge", options.merge,
                        _("merge into a library that holds keywords: the newer answer and the earlier first "
                        "seen win, figures go in for days it lacks"));
  copyCommand->add_flag("-q,--quiet", options.quiet, _("no progress display"));
  copyCommand->footer(_("A library on a PostgreSQL server is named by its address, "
                      "postgresql://user@host:port/database."));

  CLI::App* upgradeCommand = app.add_subcommand(
      "upgrade", _("bring a library on a server to this program's format (a file is brought up to date when it is "
                 "opened)"));
  // A file is accepted as well as a server's address.
  upgradeCommand->add_option("LIBRARY", options.library, _("the server's address, or a file"))->required();

  // roots, groups and report share their options.
  std::int64_t minKeywords = 3;
  std::string wordsFile;
  std::string stopRootsFile;
  // Adds the options that roots, groups and report share. minKeywords starts at 3 and is copied to
  // options whether or not it was given.
  const auto addRootOptions = [&](CLI::App* command) {
    command->add_option("--min-keywords", minKeywords, _("only roots in at least N keywords count (default 3)"))
        ->type_name("N")
        ->check(range(1, kLargest));
    // Stored only when given, so the built-in dictionary stays in use otherwise; --stop-roots
    // below works the same way for the built-in list.
    command->add_option("--words", wordsFile,
                        _("your own words (brands, products), one per line, UTF-8 or GBK; they win over the "
                        "built-in dictionary"))
        ->type_name("F");
    command->add_option("--stop-roots", stopRootsFile,
                        _("roots to leave out, one per line, UTF-8 or GBK; replaces the built-in list, whose "
                        "copy to start from is stop_roots.txt (beside the program on Windows, in "
                        "/usr/share/quorvane installed from the Debian package; "
                        "library/roots/data/ in the sources)"))
        ->type_name("F");
    // The shared set includes --exclude and --exclude-file.
    addExcludeOptions(command);
    command->add_flag("-q,--quiet", options.quiet, _("no progress display"));
  };

  CLI::App* rootsCommand = app.add_subcommand(
      "roots", _("list the roots (words) the keywords share, with keyword counts, volumes and an example"));
  rootsCommand->add_option("FILE", options.library, _("the keyword library"))->required();
  rootsCommand->add_option("-o,--output", output,
                           _("the file to write; a name ending in .xlsx gives an Excel workbook "
                           "(default: CSV on standard output)"))
      ->type_name("OUT");
  addRootOptions(rootsCommand);
  rootsCommand->footer(_("Columns: root,keywords,total,today,example. Sorted by keywords, then total volume "
                       "(latest figures)."));

  CLI::App* groupsCommand = app.add_subcommand(
      "groups", _("put every keyword in one group named by a root: the root with the most keywords not yet "
                "grouped first"));
  groupsCommand->add_option("FILE", options.library, _("the keyword library"))->required();
  groupsCommand->add_option("-o,--output", output,
                            _("the file to write; a name ending in .xlsx gives an Excel workbook "
                            "(default: CSV on standard output)"))
      ->type_name("OUT");
  addRootOptions(groupsCommand);
  groupsCommand->footer(_("Columns: group,keyword,total,today,roots. Ties go by volume, then by the root's text; "
                        "keywords\nwith no root in --min-keywords keywords go to the group (ungrouped), last."));

  CLI::App* reportCommand = app.add_subcommand(
      "report", _("write one HTML page that shows the library: figures, top roots, groups, every keyword"));
  reportCommand->add_option("FILE", options.library, _("the keyword library"))->required();
  // report's output is required and is read into the same local as the other commands' -o.
  reportCommand->add_option("-o,--output", output, _("the HTML file to write"))->type_name("REPORT.html")->required();
  addRootOptions(reportCommand);
  reportCommand->footer(_("The page is in Chinese unless --lang en is given: --lang sets the page's language and the "
                          "messages' together."));

  CLI::App* negativeCommand = app.add_subcommand(
      "negative", _("list, add, remove or import the library's negative words: keywords holding one are hidden, "
                  "not deleted, and not mined"));
  // negative needs exactly one of list, add, remove or import as well.
  negativeCommand->require_subcommand(1);
  negativeCommand->footer(_("Words are compared normalised: case, full-width forms and blanks do not matter. A hidden "
                          "keyword is not\ndeleted: removing the word brings it back."));
  CLI::App* negativeList = negativeCommand->add_subcommand("list", _("print the negative words, one a line, in the "
                                                                   "order they were added"));
  negativeList->add_option("FILE", options.library, _("the keyword library: a file or a server's address"))
      ->required();
  CLI::App* negativeAdd = negativeCommand->add_subcommand("add", _("add negative words"));
  negativeAdd
      ->add_option("FILE", options.library, _("the keyword library: a file or a server's address (made when missing)"))
      ->required();
  // WORD takes one or more words; add and remove both bind to options.words.
  negativeAdd->add_option("WORD", options.words, _("the words to add"))->required();
  CLI::App* negativeRemove = negativeCommand->add_subcommand("remove", _("remove negative words"));
  negativeRemove->add_option("FILE", options.library, _("the keyword library: a file or a server's address"))
      ->required();
  negativeRemove->add_option("WORD", options.words, _("the words to remove (compared normalised)"))->required();
  CLI::App* negativeImport = negativeCommand->add_subcommand(
      "import", _("add the negative words of lists, one a line (UTF-8 or GBK; blank lines and lines starting with # "
                "skipped), as --exclude-file reads them"));
  negativeImport
      ->add_option("FILE", options.library, _("the keyword library: a file or a server's address (made when missing)"))
      ->required();
  // A list given as "-" is read from standard input.
  negativeImport->add_option("LIST", options.lists, _("word lists ('-': standard input)"))->required();

  // Puts every top-level command under a single heading in the help; negative's own subcommands
  // get the same heading below.
  for (CLI::App* command : {exportCommand, importCommand, historyCommand, statsCommand, rootsCommand, groupsCommand,
                            reportCommand, negativeCommand, copyCommand, upgradeCommand}) {
    command->group(_("Subcommands"));
  }
  for (CLI::App* command : {negativeList, negativeAdd, negativeRemove, negativeImport}) command->group(_("Subcommands"));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The help of the innermost subcommand named, if any.
    const CLI::App* shown = &app;
    while (!shown->get_subcommands().empty()) shown = shown->get_subcommands().back();
    // After the walk down the chain of last-parsed subcommands, "negative add --help" shows the
    // help of add, not of the program.
    std::string help = shown->help();
    // The help always ends with a newline.
    if (!help.ends_with('\n')) help += '\n';
    // No options are returned: the caller exits with 0, or with 1 when standard output could not
    // be written.
    return {std::nullopt, cli::standardOutput().write(help) ? 0 : 1};
  } catch (const CLI::CallForVersion& version) {
    return {std::nullopt, cli::standardOutput().write(std::string(version.what()) + "\n") ? 0 : 1};
  } catch (const CLI::ParseError& error) {
    // A parse error is told on one line with a pointer to --help, and the exit code is 1.
    cli::sayLine(kProgram, _f("{0} (see {1} --help)", cli::parseErrorText(error), kProgram));
    return {std::nullopt, 1};
  }

  // Only one subcommand can be parsed, so the branches test each in turn.
  if (exportCommand->parsed()) {
    options.command = Command::Export;
    // "-o -" is standard output, as for most tools that write files.
    if (exportCommand->count("--output") > 0 && output != "-") options.output = output;
    // Each value is copied only when its option was given, leaving the optional empty otherwise.
    if (exportCommand->count("--min-total") > 0) options.minTotal = minTotal;
    if (exportCommand->count("--min-today") > 0) options.minToday = minToday;
    // maxLength is at least 1 after its range check, so the cast to size_t keeps its value.
    if (exportCommand->count("--max-length") > 0) options.maxLength = static_cast<std::size_t>(maxLength);
    if (exportCommand->count("--under") > 0) options.under = under;
    // order has already passed IsMember, so at() finds it.
    if (exportCommand->count("--sort") > 0) options.order = kOrders.at(order);
  } else if (rootsCommand->parsed() || groupsCommand->parsed() || reportCommand->parsed()) {
    options.command = rootsCommand->parsed()    ? Command::Roots
                      : groupsCommand->parsed() ? Command::Groups
                                                : Command::Report;
    const CLI::App* command = rootsCommand->parsed()    ? rootsCommand
                              : groupsCommand->parsed() ? groupsCommand
                                                        : reportCommand;
    // For roots and groups, "-o -" means standard output, while report takes "-" as a file name,
    // since report always writes a file.
    if (command->count("--output") > 0 && (output != "-" || options.command == Command::Report)) {
      options.output = output;
    }
    // Copied even when not given, carrying its default of 3.
    options.minKeywords = static_cast<std::size_t>(minKeywords);
    if (command->count("--words") > 0) options.wordsFile = wordsFile;
    if (command->count("--stop-roots") > 0) options.stopRootsFile = stopRootsFile;
    // The page is Chinese unless --lang says otherwise, whatever the user's
    // language: --lang sets the page's language and the messages' together.
    if (i18n::langArgument(argc, argv)) {
      options.language = language == i18n::Language::English ? ReportLanguage::English : ReportLanguage::Chinese;
    }
  } else if (negativeCommand->parsed()) {
    options.command = Command::Negative;
    // A negative subcommand other than add, remove or import can only be list.
    options.negativeAction = negativeAdd->parsed()      ? NegativeAction::Add
                             : negativeRemove->parsed() ? NegativeAction::Remove
                             : negativeImport->parsed() ? NegativeAction::Import
                                                        : NegativeAction::List;
  } else if (importCommand->parsed()) {
    options.command = Command::Import;
  } else if (historyCommand->parsed()) {
    options.command = Command::History;
  } else if (copyCommand->parsed()) {
    options.command = Command::Copy;
  } else if (upgradeCommand->parsed()) {
    options.command = Command::Upgrade;
  } else {
    // With one subcommand required, stats is the only one left when this branch is reached.
    options.command = Command::Stats;
  }
  // A parsed command returns its options with exit code 0, for the caller to run.
  return {options, 0};
}

}  // namespace quorvane::library
