// quorvane-library negative: the negative words kept in the library: list, add, remove, import.

#include "library_tool/subcommands.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/negative_word_options.h"
#include "files/counts_text.h"
#include "files/file_access.h"
#include "files/word_list_file.h"
#include "i18n/translate.h"
#include "library/library_file.h"
#include "library/negative_words.h"
#include "library/server_address.h"
#include "library/server_library.h"
#include "library/server_negative_words.h"
#include "text/keyword_key.h"

namespace quorvane::library {

using cli::inQuotes;
using cli::printable;
using files::withThousands;
using i18n::_;
using i18n::_f;
using i18n::_n;
namespace fs = std::filesystem;

namespace {

// The stored negative words of a library file or of a library on a server,
// kept by the same rules (library/negative_words.h).
class NegativeWordStore {
 public:
  // Stores are held and destroyed through a unique_ptr to this interface, so the destructor is
  // virtual.
  virtual ~NegativeWordStore() = default;
  [[nodiscard]] virtual std::vector<StoredNegativeWord> words() = 0;
  // True when the word was added, false when it was there already, which the add command reports
  // without failing.
  [[nodiscard]] virtual bool add(std::string_view word) = 0;
  // Adds a whole list in one call and returns how many words were new and how many were known.
  virtual NegativeWordsAdded addAll(const std::vector<std::string>& words) = 0;
  // True when the word was there and is now removed.
  [[nodiscard]] virtual bool remove(std::string_view word) = 0;
};

// Holds one open library file for the store's whole life; each call goes to the matching
// negative-word function on it.
class FileNegativeWords final : public NegativeWordStore {
 public:
  FileNegativeWords(const std::string& library, OpenMode mode, std::string_view operation)
      : m_database(openLibrary(files::pathFromUtf8(library), mode, operation)) {}
  std::vector<StoredNegativeWord> words() override { return storedNegativeWords(m_database); }
  bool add(std::string_view word) override { return addNegativeWord(m_database, word); }
  NegativeWordsAdded addAll(const std::vector<std::string>& words) override {
    return addNegativeWords(m_database, words);
  }
  bool remove(std::string_view word) override { return removeNegativeWord(m_database, word); }

 private:
  Database m_database;
};

// The same store over a server library, whose connection stays open for the store's life.
class ServerNegativeWords final : public NegativeWordStore {
 public:
  // A role that may only read is refused here for any mode but ReadOnly,
  // with the reason.
  ServerNegativeWords(const std::string& library, OpenMode mode, std::string_view operation)
      : m_library(openServerLibrary(library, mode, operation)) {}
  std::vector<StoredNegativeWord> words() override { return storedServerNegativeWords(m_library.connection); }
  bool add(std::string_view word) override { return addServerNegativeWord(m_library.connection, word); }
  NegativeWordsAdded addAll(const std::vector<std::string>& words) override {
    return addServerNegativeWords(m_library.connection, words);
  }
  bool remove(std::string_view word) override { return removeServerNegativeWord(m_library.connection, word); }

 private:
  ServerLibrary m_library;
};

// A server address gives the server store, any other name the file store, each opened with the
// mode and operation given.
std::unique_ptr<NegativeWordStore> openWords(const LibraryOptions& options, OpenMode mode, std::string_view operation) {
  if (isServerAddress(options.library)) return std::make_unique<ServerNegativeWords>(options.library, mode, operation);
  return std::make_unique<FileNegativeWords>(options.library, mode, operation);
}

}  // namespace

// The negative words kept in the library: list, add, remove, import.
int runNegative(const LibraryOptions& options) {
  // One display name serves every message below.
  const std::string library = libraryName(options);
  if (options.negativeAction == NegativeAction::List) {
    // The store is a temporary here, so the library is closed as soon as the words are read.
    const std::vector<StoredNegativeWord> words = openWords(options, OpenMode::ReadOnly, "read")->words();
    if (words.empty()) {
      say(_f("no negative words in {0}", library));
      return kExitDone;
    }
    std::string text;
    // Each word is passed through printable before it is written, one per line.
    for (const StoredNegativeWord& word : words) text += printable(word.word) + "\n";
    return cli::standardOutput().write(text) ? kExitDone : kExitFailed;
  }

  if (options.negativeAction == NegativeAction::Import) {
    // Every list is read before the library is touched: a list that cannot
    // be read adds nothing, not even the lists before it.
    std::vector<std::string> words;
    for (const std::string& list : options.lists) {
      // "-" reads standard input, and the error message names it that way.
      const files::SeedsReading reading = files::readSeedsFile(list);
      if (!reading.error.empty()) {
        say(_f("cannot read negative words from {0}: {1}", list == "-" ? _("standard input") : list, reading.error));
        return kExitFailed;
      }
      // The words of all lists are gathered in order and passed to addAll in a single call.
      words.insert(words.end(), reading.seeds.begin(), reading.seeds.end());
    }
    // Opened only after every list was read without error, and made when missing.
    const NegativeWordsAdded counts = openWords(options, OpenMode::CreateIfMissing, "write")->addAll(words);
    say(_n("{0} negative word added to {1}, {2} already there", "{0} negative words added to {1}, {2} already there",
           counts.added, withThousands(counts.added), library, withThousands(counts.known)));
    return kExitDone;
  }

  // Words that cannot be negative words are refused before the library is
  // touched, as --exclude refuses them.
  for (const std::string& word : options.words) {
    if (!isUtf8Argument(word, _("negative word"))) return kExitFailed;
    // Only add refuses a word that normalises to nothing; remove skips this check.
    if (options.negativeAction == NegativeAction::Add && text::normaliseKeyword(word).empty()) {
      say(_f("negative word {0} is blank: it would hide every keyword", inQuotes(word)));
      return kExitFailed;
    }
  }
  if (options.negativeAction == NegativeAction::Add) {
    const std::unique_ptr<NegativeWordStore> store = openWords(options, OpenMode::CreateIfMissing, "write");
    std::uint64_t added = 0;
    for (const std::string& word : options.words) {
      // A word already present is reported but does not make the command fail.
      if (store->add(word)) {
        ++added;
      } else {
        say(_f("{0} is a negative word already", inQuotes(word)));
      }
    }
    say(_n("{0} negative word added to {1}", "{0} negative words added to {1}", added, withThousands(added), library));
    return kExitDone;
  }

  // Removing needs a library that already exists, so ExistingOnly is used here instead of
  // CreateIfMissing.
  const std::unique_ptr<NegativeWordStore> store = openWords(options, OpenMode::ExistingOnly, "write");
  std::uint64_t removed = 0;
  bool allThere = true;
  for (const std::string& word : options.words) {
    // Every word is tried even after one is missing. Removing "a" and "b" with only "a" present
    // reports one word removed, then exits with kExitFailed.
    if (store->remove(word)) {
      ++removed;
    } else {
      say(_f("{0} is not a negative word in {1}", inQuotes(word), library));
      allThere = false;
    }
  }
  say(_n("{0} negative word removed from {1}", "{0} negative words removed from {1}", removed, withThousands(removed),
         library));
  return allThere ? kExitDone : kExitFailed;
}

}  // namespace quorvane::library
