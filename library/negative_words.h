#pragma once

// The negative words a library keeps: words the user never wants to see in
// a keyword. A keyword whose key holds the key of a stored word is hidden
// from everything that reads the library for the user (export, roots,
// groups, the report, the library window's table) and pruned when mining
// into it; it is never deleted, so removing the word brings it back.
//
// Words are compared by their key (text::normaliseKeyword): one stored word
// per key, shown as it was first typed, listed in the order they were added.
// A library of format 1 opened read-only has no such table; it reads as
// holding no words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/sqlite.h"
#include "text/keyword_key.h"

namespace quorvane::library {

struct StoredNegativeWord {
  std::string word;  // as typed
  std::string key;   // normaliseKeyword(word), never empty
};

// Every stored word, in the order they were added.
[[nodiscard]] std::vector<StoredNegativeWord> storedNegativeWords(Database& database);

// The keys alone, in the same order: what a filter matches keys against.
[[nodiscard]] std::vector<std::string> negativeWordKeys(Database& database);

// What hides a keyword: the stored words as a matcher over keys
// (excludesKey) or shown forms (excludes).
[[nodiscard]] text::NegativeWords storedNegativeWordMatcher(Database& database);

// Adds the word; false, changing nothing, when a word of the same key is
// stored already or the word normalises to nothing (blanks only).
[[nodiscard]] bool addNegativeWord(Database& database, std::string_view word);

struct NegativeWordsAdded {
  std::uint64_t added = 0;  // new words
  std::uint64_t known = 0;  // already stored, or earlier in the same list
  std::uint64_t blank = 0;  // normalised to nothing, left out
};

// Adds a list of words in one transaction, as addNegativeWord adds each.
NegativeWordsAdded addNegativeWords(Database& database, const std::vector<std::string>& words);

// Removes the stored word of the same key as `word` (so "ABC" removes the
// stored "abc"); false when there is none.
[[nodiscard]] bool removeNegativeWord(Database& database, std::string_view word);

// A stamp of the stored words: it differs after any word is added or
// removed, through any connection, so a reader keeping a matcher knows when
// to read the words again. Only a change in value means anything.
[[nodiscard]] std::int64_t negativeWordsVersion(Database& database);
// Its statement, for a caller that keeps it prepared (a library of format 2).
inline constexpr std::string_view kNegativeWordsVersionSql =
    "SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'negative_word'), 0) * 4294967296"
    " + (SELECT count(*) FROM negative_word)";

// The library's named settings (the library window remembers, say, its roots'
// word files under "roots.words" and "roots.stop"): text by name, both UTF-8.
[[nodiscard]] std::optional<std::string> librarySetting(Database& database, std::string_view name);
void setLibrarySetting(Database& database, std::string_view name, std::string_view value);
// Forgets the setting; nothing happens when there is none.
void removeLibrarySetting(Database& database, std::string_view name);

}  // namespace quorvane::library
