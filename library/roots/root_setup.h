#pragma once

// What roots, groups and the report cut keywords with: the built-in words
// with the user's added, and the stop roots (the defaults, or the user's
// list in their place). A RootIndex keeps references to both, so the setup
// lives at a fixed place for as long as the index does.

#include <filesystem>
#include <memory>
#include <optional>

#include "library/roots/dictionary_segmenter.h"
#include "library/roots/word_list.h"

namespace quorvane::roots {

struct RootSetup {
  DictionarySegmenter segmenter;
  StopRoots stopRoots;
};

// Throws WordListError for a word list that cannot be read.
[[nodiscard]] std::unique_ptr<RootSetup> makeRootSetup(const std::optional<std::filesystem::path>& wordsFile,
                                                       const std::optional<std::filesystem::path>& stopRootsFile);

}  // namespace quorvane::roots
