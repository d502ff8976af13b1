#include "library/negative_words.h"

namespace quorvane::library {
namespace {

constexpr std::string_view kSelectWords = "SELECT word, key FROM negative_word ORDER BY id";
// Not ON CONFLICT DO NOTHING: that spends an id, which would tell a reader
// the words changed when they did not.
constexpr std::string_view kInsertWord =
    "INSERT INTO negative_word (word, key) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM negative_word WHERE key = ?2)";
constexpr std::string_view kDeleteWord = "DELETE FROM negative_word WHERE key = ?1";
constexpr std::string_view kSelectSetting = "SELECT value FROM setting WHERE name = ?1";
constexpr std::string_view kUpsertSetting =
    "INSERT INTO setting (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO UPDATE SET value = excluded.value";
constexpr std::string_view kDeleteSetting = "DELETE FROM setting WHERE name = ?1";

// Format 1, read where it could not be migrated, has neither table.
bool hasFormat2Tables(Database& database) { return database.queryInteger("PRAGMA user_version") >= 2; }

}  // namespace

std::vector<StoredNegativeWord> storedNegativeWords(Database& database) {
  std::vector<StoredNegativeWord> words;
  if (!hasFormat2Tables(database)) return words;
  Statement select = database.prepare(kSelectWords);
  while (select.step()) words.push_back({std::string(select.columnText(0)), std::string(select.columnText(1))});
  return words;
}

std::vector<std::string> negativeWordKeys(Database& database) {
  std::vector<std::string> keys;
  for (StoredNegativeWord& word : storedNegativeWords(database)) keys.push_back(std::move(word.key));
  return keys;
}

text::NegativeWords storedNegativeWordMatcher(Database& database) {
  // The stored keys are normalised already, and normalising a key again
  // gives the key: NegativeWords may take them as words.
  return text::NegativeWords(negativeWordKeys(database));
}

bool addNegativeWord(Database& database, std::string_view word) {
  const std::string key = text::normaliseKeyword(word);
  if (key.empty()) return false;
  Statement insert = database.prepare(kInsertWord);
  insert.bind(1, word).bind(2, key).run();
  return database.changes() == 1;
}

NegativeWordsAdded addNegativeWords(Database& database, const std::vector<std::string>& words) {
  NegativeWordsAdded counts;
  Transaction transaction(database);
  Statement insert = database.prepare(kInsertWord);
  for (const std::string& word : words) {
    const std::string key = text::normaliseKeyword(word);
    if (key.empty()) {
      ++counts.blank;
      continue;
    }
    insert.reset();
    insert.bind(1, word).bind(2, key).run();
    ++(database.changes() == 1 ? counts.added : counts.known);
  }
  transaction.commit();
  return counts;
}

bool removeNegativeWord(Database& database, std::string_view word) {
  const std::string key = text::normaliseKeyword(word);
  if (key.empty()) return false;
  Statement remove = database.prepare(kDeleteWord);
  remove.bind(1, key).run();
  return database.changes() == 1;
}

std::int64_t negativeWordsVersion(Database& database) {
  if (!hasFormat2Tables(database)) return 0;
  // Adding raises the id sequence, removing lowers the count: between two
  // readings, one of the two differs after any change.
  return database.queryInteger(kNegativeWordsVersionSql);
}

std::optional<std::string> librarySetting(Database& database, std::string_view name) {
  if (!hasFormat2Tables(database)) return std::nullopt;
  Statement select = database.prepare(kSelectSetting);
  select.bind(1, name);
  if (!select.step()) return std::nullopt;
  return std::string(select.columnText(0));
}

void setLibrarySetting(Database& database, std::string_view name, std::string_view value) {
  Statement upsert = database.prepare(kUpsertSetting);
  upsert.bind(1, name).bind(2, value).run();
}

void removeLibrarySetting(Database& database, std::string_view name) {
  Statement remove = database.prepare(kDeleteSetting);
  remove.bind(1, name).run();
}

}  // namespace quorvane::library
