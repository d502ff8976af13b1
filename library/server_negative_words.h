#pragma once

// The negative words of a library on a PostgreSQL server, kept by the rules
// of a file's (library/negative_words.h): one stored word per key, shown as
// first typed, listed in the order they were added; a word that normalises
// to nothing is never stored. Several people may edit them at once: a word
// two of them add together is stored once.

#include <string>
#include <string_view>
#include <vector>

#include "library/negative_words.h"
#include "library/postgres.h"

namespace quorvane::library {

// Every stored word, in the order they were added.
[[nodiscard]] std::vector<StoredNegativeWord> storedServerNegativeWords(postgres::Connection& server);

// Adds the word; false, changing nothing, when a word of the same key is
// stored already or the word normalises to nothing.
[[nodiscard]] bool addServerNegativeWord(postgres::Connection& server, std::string_view word);

// Adds the words in one statement, as addNegativeWords adds them to a file.
NegativeWordsAdded addServerNegativeWords(postgres::Connection& server, const std::vector<std::string>& words);

// Removes the stored word of the same key as `word`; false when there is none.
[[nodiscard]] bool removeServerNegativeWord(postgres::Connection& server, std::string_view word);

}  // namespace quorvane::library
