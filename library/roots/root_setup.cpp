/*
 * Builds the segmenter and stop roots that a RootIndex refers to, from the built-in words and the
 * optional user files, and places them on the heap.
 */
#include "library/roots/root_setup.h"

namespace quorvane::roots {

std::unique_ptr<RootSetup> makeRootSetup(const std::optional<std::filesystem::path>& wordsFile,
                                         const std::optional<std::filesystem::path>& stopRootsFile) {
  WordDictionary words = WordDictionary::builtIn();
  // User words join the built-in ones before the segmenter takes the dictionary.
  if (wordsFile) words.addUserWords(readWordList(*wordsFile));
  StopRoots stopRoots = stopRootsFile ? StopRoots::fromWords(readWordList(*stopRootsFile)) : StopRoots::defaults();
  return std::make_unique<RootSetup>(RootSetup{DictionarySegmenter(std::move(words)), std::move(stopRoots)});
}

}  // namespace quorvane::roots
