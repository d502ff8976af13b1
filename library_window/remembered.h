#pragma once

// What a library keeps for the user besides its keywords, as the window's
// jobs read it on their own connections: the negative words, and the word
// files the roots were last cut with.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/roots/root_setup.h"
#include "library/sqlite.h"

namespace quorvane::library_window {

// The stored negative words as typed.
[[nodiscard]] std::vector<std::string> negativeWordTexts(library::Database& database);

[[nodiscard]] std::optional<std::string> rememberedSetting(library::Database& database, const std::string& name);

// The setup of the user-words and stop-roots files the library remembers
// ("roots.words", "roots.stop"); a file that is gone or unreadable counts as
// not chosen. Throws nothing but LibraryError.
[[nodiscard]] std::unique_ptr<roots::RootSetup> rememberedRootSetup(library::Database& database);
// The same from the two settings' values.
[[nodiscard]] std::unique_ptr<roots::RootSetup> rootSetupOf(const std::optional<std::string>& wordsFile,
                                                            const std::optional<std::string>& stopRootsFile);

}  // namespace quorvane::library_window
