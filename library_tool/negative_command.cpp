// quorvane-library negative: the negative words kept in the library: list, add, remove, import.

#include "library_tool/subcommands.h"

#include <filesystem>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "files/word_list_file.h"
#include "i18n/translate.h"
#include "library/library_file.h"
#include "library/negative_words.h"
#include "text/keyword_key.h"

namespace quorvane::library {

using cli::inQuotes;
using cli::printable;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

// The negative words kept in the library: list, add, remove, import.
int runNegative(const LibraryOptions& options) {
  const fs::path libraryPath = files::pathFromUtf8(options.library);
  if (options.negativeAction == NegativeAction::List) {
    Database database = openLibrary(libraryPath, OpenMode::ReadOnly, "read");
    const std::vector<StoredNegativeWord> words = storedNegativeWords(database);
    if (words.empty()) {
      say(_f("no negative words in {0}", options.library));
      return kExitDone;
    }
    std::string text;
    for (const StoredNegativeWord& word : words) text += printable(word.word) + "\n";
    return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
  }

  if (options.negativeAction == NegativeAction::Import) {
    // Every list is read before the library is touched: a list that cannot
    // be read adds nothing, not even the lists before it.
    std::vector<std::string> words;
    for (const std::string& list : options.lists) {
      const files::SeedsReading reading = files::readSeedsFile(list);
      if (!reading.error.empty()) {
        say(_f("cannot read negative words from {0}: {1}", list == "-" ? _("standard input") : list, reading.error));
        return kExitFailed;
      }
      words.insert(words.end(), reading.seeds.begin(), reading.seeds.end());
    }
    Database database = openLibrary(libraryPath, OpenMode::CreateIfMissing, "write");
    const NegativeWordsAdded counts = addNegativeWords(database, words);
    say(_n("{0} negative word added to {1}, {2} already there", "{0} negative words added to {1}, {2} already there",
           counts.added, withThousands(counts.added), options.library, withThousands(counts.known)));
    return kExitDone;
  }

  // Words that cannot be negative words are refused before the library is
  // touched, as --exclude refuses them.
  for (const std::string& word : options.words) {
    if (!isUtf8Argument(word, _("negative word"))) return kExitFailed;
    if (options.negativeAction == NegativeAction::Add && text::normaliseKeyword(word).empty()) {
      say(_f("negative word {0} is blank: it would hide every keyword", inQuotes(word)));
      return kExitFailed;
    }
  }
  if (options.negativeAction == NegativeAction::Add) {
    Database database = openLibrary(libraryPath, OpenMode::CreateIfMissing, "write");
    std::uint64_t added = 0;
    for (const std::string& word : options.words) {
      if (addNegativeWord(database, word)) {
        ++added;
      } else {
        say(_f("{0} is a negative word already", inQuotes(word)));
      }
    }
    say(_n("{0} negative word added to {1}", "{0} negative words added to {1}", added, withThousands(added), options.library));
    return kExitDone;
  }

  Database database = openLibrary(libraryPath, OpenMode::ExistingOnly, "write");
  std::uint64_t removed = 0;
  bool allThere = true;
  for (const std::string& word : options.words) {
    if (removeNegativeWord(database, word)) {
      ++removed;
    } else {
      say(_f("{0} is not a negative word in {1}", inQuotes(word), options.library));
      allThere = false;
    }
  }
  say(_n("{0} negative word removed from {1}", "{0} negative words removed from {1}", removed, withThousands(removed), options.library));
  return allThere ? kExitDone : kExitFailed;
}

}  // namespace quorvane::library
