/*
 * Puts CLI11's help labels, its help and version flags and a --lang option into the current
 * language. It also maps CLI11's English error messages onto translated ones by matching their
 * fixed phrases and cutting out the option names and values between them.
 */
#include "cli/parser_texts.h"

#include <CLI/CLI.hpp>

#include <string_view>

#include "i18n/translate.h"

namespace quorvane::cli {

using i18n::_;
using i18n::_f;

void useParserTexts(CLI::App& app, const std::string& version) {
  const auto formatter = app.get_formatter();
  formatter->label("Usage", _("Usage"));
  formatter->label("OPTIONS", _("OPTIONS"));
  formatter->label("Positionals", _("Positionals"));
  formatter->label("SUBCOMMAND", _("SUBCOMMAND"));
  formatter->label("SUBCOMMANDS", _("SUBCOMMANDS"));
  formatter->label("REQUIRED", _("REQUIRED"));
  formatter->label("Needs", _("Needs"));
  formatter->label("Excludes", _("Excludes"));
  formatter->label("TEXT", _("TEXT"));
  // option_defaults applies to options created after this call, so the program's own options join
  // the translated group only when they are added later.
  app.option_defaults()->group(_("Options"));
  // Made again, so that they join the group in its new name.
  app.set_help_flag("-h,--help", _("Print this help message and exit"));
  // An empty version leaves the app without a --version flag.
  if (!version.empty()) app.set_version_flag("--version", version, _("Display program version information and exit"));
  app.add_option("--lang")
      ->description(_("the language of the messages: zh (Chinese) or en (English); default: the user's"))
      ->type_name("zh|en")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            if (value == "zh" || value == "en") return {};
            return _f("{0} is neither zh nor en", value);
          },
          ""));
}

namespace {

// The text after `prefix` when `text` starts with it.
bool after(std::string_view text, std::string_view prefix, std::string_view& rest) {
  if (!text.starts_with(prefix)) return false;
  rest = text.substr(prefix.size());
  return true;
}

bool before(std::string_view text, std::string_view suffix, std::string_view& rest) {
  if (!text.ends_with(suffix)) return false;
  rest = text.substr(0, text.size() - suffix.size());
  return true;
}

}  // namespace

std::string parseErrorText(const CLI::Error& error) {
  const std::string_view text = error.what();
  // Under English the library's own text already fits, so only other languages go through the
  // matching below.
  if (i18n::currentLanguage() == i18n::Language::English) return std::string(text);
  std::string_view rest;
  if (after(text, "The following argument was not expected: ", rest) ||
      after(text, "The following arguments were not expected: ", rest)) {
    return _f("unexpected argument: {0}", rest);
  }
  if (after(text, "Could not convert: ", rest)) {
    const std::size_t equals = rest.find(" = ");
    if (equals != std::string_view::npos) {
      // The 3 skips " = "; for example "Could not convert: --depth = abc" gives --depth and abc.
      return _f("{0}: {1} is not a value it takes", rest.substr(0, equals), rest.substr(equals + 3));
    }
  }
  if (const std::size_t required = text.find(" required "); required != std::string_view::npos &&
                                                            text.ends_with(" missing")) {
    // For "--out: 1 required TEXT missing" the last ": " before " required " ends the option name,
    // giving --out.
    const std::size_t colon = text.rfind(": ", required);
    if (colon != std::string_view::npos) return _f("{0}: its value is missing", text.substr(0, colon));
  }
  if (after(text, "Expected exactly ", rest) || after(text, "Expected at least ", rest)) {
    const std::size_t to = rest.find(" arguments to ");
    const std::size_t got = rest.rfind(", got ");
    if (to != std::string_view::npos && got != std::string_view::npos && got > to) {
      // 14 is the length of " arguments to ": "Expected exactly 2 arguments to --pair, got 1"
      // yields --pair.
      return _f("{0}: wrong number of values", rest.substr(to + 14, got - to - 14));
    }
  }
  if (text == "A subcommand is required") return _("a command is required");
  // Checked after the subcommand case, whose text also ends with " is required".
  if (before(text, " is required", rest)) return _f("{0} is required", rest);
  if (after(text, "The value ", rest)) {
    const std::size_t allowed = rest.find(" is not an allowed value for ");
    if (allowed != std::string_view::npos) {
      // 29 is the length of the matched phrase; the value comes before it and the option after it.
      return _f("{0}: {1} is not a value it takes", rest.substr(allowed + 29), rest.substr(0, allowed));
    }
  }
  if (const std::size_t excludes = text.find(" excludes "); excludes != std::string_view::npos) {
    // 10 is the length of " excludes ", and likewise of " requires " below.
    return _f("{0} cannot be given with {1}", text.substr(0, excludes), text.substr(excludes + 10));
  }
  if (const std::size_t requires_ = text.find(" requires "); requires_ != std::string_view::npos) {
    return _f("{0} needs {1}", text.substr(0, requires_), text.substr(requires_ + 10));
  }
  // A validator's own message ("--depth: 1001 is not between 0 and 1000") is
  // ours and already translated; any other stays in English rather than
  // being lost.
  return std::string(text);
}

}  // namespace quorvane::cli
