#pragma once

// The negative words of --exclude and --exclude-file, read by one rule for
// every program that takes them: a word must be UTF-8 and must hold something
// to compare (a blank one would leave out every keyword), and a file is read
// as a seeds file is, its blank lines and # lines skipped.

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::cli {

struct NegativeWordsReading {
  std::vector<std::string> words;  // as given, in order: the words, then each file's
  std::string error;               // the message for the first that cannot be used; words are then empty
};

[[nodiscard]] NegativeWordsReading readNegativeWords(const std::vector<std::string>& words,
                                                     const std::vector<std::string>& files);

// A keyword as part of a one-line message: its line ends and tabs made
// visible; inQuotes puts it in quotes too.
[[nodiscard]] std::string printable(std::string_view keyword);
[[nodiscard]] std::string inQuotes(std::string_view keyword);

}  // namespace quorvane::cli
