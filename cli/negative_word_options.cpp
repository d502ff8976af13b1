/*
 * Collects negative words, first the command-line values and then each file in turn. It stops at
 * the first unusable one with an error message and no words. printable and inQuotes make a keyword
 * fit on a single message line.
 */
#include "cli/negative_word_options.h"

#include "files/word_list_file.h"
#include "i18n/translate.h"
#include "text/keyword_key.h"

namespace quorvane::cli {

using i18n::_;
using i18n::_f;

NegativeWordsReading readNegativeWords(const std::vector<std::string>& words, const std::vector<std::string>& files) {
  NegativeWordsReading reading;
  // Clears the words gathered so far before setting the message, so a failed reading carries only
  // the error and callers need check just that.
  const auto refuse = [&reading](std::string message) {
    reading.words.clear();
    reading.error = std::move(message);
    return reading;
  };
  for (const std::string& word : words) {
    if (!files::isValidUtf8(word)) return refuse(_f("negative word \"{0}\" is not UTF-8 text", printable(word)));
    // A word given directly is refused when normalising leaves it empty, whereas such lines in a
    // file are skipped without complaint below.
    if (text::normaliseKeyword(word).empty()) {
      return refuse(_f("--exclude {0} is blank: it would leave out every keyword", inQuotes(word)));
    }
    reading.words.push_back(word);
  }
  for (const std::string& path : files) {
    files::SeedsReading read = files::readSeedsFile(path);
    if (!read.error.empty()) {
      // A path of "-" stands for standard input, and the message names it so.
      return refuse(_f("cannot read negative words from {0}: {1}", path == "-" ? _("standard input") : path,
                       read.error));
    }
    // A line that holds nothing to compare is passed over, as a blank line is.
    for (std::string& word : read.seeds) {
      if (!text::normaliseKeyword(word).empty()) reading.words.push_back(std::move(word));
    }
  }
  return reading;
}

std::string printable(std::string_view keyword) {
  std::string shown;
  for (const char c : keyword) {
    switch (c) {
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      case '\t': shown += "\\t"; break;
      default: shown += c;
    }
  }
  return shown;
}

std::string inQuotes(std::string_view keyword) { return '"' + printable(keyword) + '"'; }

}  // namespace quorvane::cli
