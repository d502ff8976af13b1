#pragma once

// The command-line parser's own words (CLI11's "Usage", "Options", the help
// flag's description, its errors) in the language the program speaks, for
// every command-line program of ours.

#include <string>

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace quorvane::cli {

// Puts the help's labels, the group of the options added after it, and the
// descriptions of --help and --version (when `version` is not empty: the
// text --version prints) in the current language; and adds --lang, whose
// value the program has already used when it chose its language (it is read
// again here so that a bad one is refused with the other mistakes). Call it
// before adding the program's options.
void useParserTexts(CLI::App& app, const std::string& version);

// A parser's error as one line in the current language; in English, CLI11's
// own text.
[[nodiscard]] std::string parseErrorText(const CLI::Error& error);

}  // namespace quorvane::cli
