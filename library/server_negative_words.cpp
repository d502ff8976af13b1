#include "library/server_negative_words.h"

#include <unordered_set>

#include "library/postgres_arrays.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

// The words in the order given, each key once: a word whose key is stored
// already (by another program too, meanwhile) is passed over, and ids follow
// the order of the list. $1 and $2 are bytea[] in text form
// (postgres_arrays.h), so no word reaches the parser.
constexpr std::string_view kInsertWords =
    "INSERT INTO quorvane.negative_word (word, key) "
    "SELECT word, key FROM unnest($1::bytea[], $2::bytea[]) WITH ORDINALITY AS w (word, key, n) ORDER BY n "
    "ON CONFLICT (key) DO NOTHING";

}  // namespace

std::vector<StoredNegativeWord> storedServerNegativeWords(postgres::Connection& server) {
  const postgres::Result rows = server.query("SELECT word, key FROM quorvane.negative_word ORDER BY id");
  std::vector<StoredNegativeWord> words;
  for (int row = 0; row < rows.rows(); ++row) {
    words.push_back({std::string(rows.value(row, 0)), std::string(rows.value(row, 1))});
  }
  return words;
}

NegativeWordsAdded addServerNegativeWords(postgres::Connection& server, const std::vector<std::string>& words) {
  NegativeWordsAdded counts;
  std::vector<std::string> shown;
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  for (const std::string& word : words) {
    std::string key = text::normaliseKeyword(word);
    if (key.empty()) {
      ++counts.blank;
    } else if (!seen.insert(key).second) {
      ++counts.known;
    } else {
      shown.push_back(word);
      keys.push_back(std::move(key));
    }
  }
  if (keys.empty()) return counts;
  const auto bytes = [](const std::string& value) -> std::string_view { return value; };
  const postgres::Parameters lists =
      postgres::Parameters().text(postgres::byteaArray(shown, bytes)).text(postgres::byteaArray(keys, bytes));
  // One statement: all the list or none of it.
  const postgres::Result inserted = server.query(kInsertWords, lists);
  counts.added = static_cast<std::uint64_t>(inserted.changes());
  counts.known += keys.size() - counts.added;
  return counts;
}

bool addServerNegativeWord(postgres::Connection& server, std::string_view word) {
  return addServerNegativeWords(server, {std::string(word)}).added == 1;
}

bool removeServerNegativeWord(postgres::Connection& server, std::string_view word) {
  const std::string key = text::normaliseKeyword(word);
  if (key.empty()) return false;
  return server.query("DELETE FROM quorvane.negative_word WHERE key = $1", postgres::Parameters().bytes(key))
             .changes() == 1;
}

}  // namespace quorvane::library
