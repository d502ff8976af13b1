/*
 * Reads what a library stores for the window: its negative words and its named settings. It also
 * builds the roots setup from the two remembered word-list settings, "roots.words" and
 * "roots.stop". A remembered file that is unset, empty or does not read as a word list is passed
 * on as nothing, and the setup is made without it.
 */
#include "library_window/remembered.h"

#include <filesystem>

#include "library/negative_words.h"
#include "library/roots/word_list.h"

namespace quorvane::library_window {
namespace {

std::optional<std::filesystem::path> pathOf(const std::optional<std::string>& utf8) {
  if (!utf8 || utf8->empty()) return std::nullopt;
  return std::filesystem::path(std::u8string(utf8->begin(), utf8->end()));
}

// A word list as roots read it, or nothing when it cannot be read.
std::optional<std::filesystem::path> readable(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  // The list is read only as a check, and its contents are thrown away. Only WordListError is
  // caught, so any other exception escapes to the caller.
  try {
    (void)roots::readWordList(*file);
    return file;
  } catch (const roots::WordListError&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<std::string> negativeWordTexts(library::Database& database) {
  std::vector<std::string> words;
  for (library::StoredNegativeWord& word : library::storedNegativeWords(database)) words.push_back(std::move(word.word));
  return words;
}

std::optional<std::string> rememberedSetting(library::Database& database, const std::string& name) {
  return library::librarySetting(database, name);
}

std::unique_ptr<roots::RootSetup> rootSetupOf(const std::optional<std::string>& wordsFile,
                                              const std::optional<std::string>& stopRootsFile) {
  return roots::makeRootSetup(readable(pathOf(wordsFile)), readable(pathOf(stopRootsFile)));
}

std::unique_ptr<roots::RootSetup> rememberedRootSetup(library::Database& database) {
  return rootSetupOf(rememberedSetting(database, "roots.words"), rememberedSetting(database, "roots.stop"));
}

}  // namespace quorvane::library_window
