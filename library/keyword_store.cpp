#include "library/keyword_store.h"

#include <sqlite3.h>

#include <unordered_set>

#include "library/clock.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

// Long enough to gather many reused keywords in one commit, short enough that
// another miner waiting for the lock hardly notices.
constexpr auto kLongestTransaction = std::chrono::milliseconds{200};

// The UNIQUE key decides what is new, also between two miners: a keyword
// another run made first keeps its shown form and first_seen, and only its
// last_seen moves.
constexpr std::string_view kInsertKeyword =
    "INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3) ON CONFLICT (key) DO NOTHING";
constexpr std::string_view kKeywordOfKey = "SELECT id FROM keyword WHERE key = ?1";
constexpr std::string_view kSetLastSeen = "UPDATE keyword SET last_seen = max(last_seen, ?2) WHERE id = ?1";
constexpr std::string_view kFetchedAt = "SELECT fetched_at FROM keyword WHERE id = ?1";
constexpr std::string_view kAnswerWords =
    "SELECT keyword.shown FROM answer JOIN keyword ON keyword.id = answer.child "
    "WHERE answer.parent = ?1 ORDER BY answer.position";
constexpr std::string_view kDeleteAnswer = "DELETE FROM answer WHERE parent = ?1";
constexpr std::string_view kInsertAnswer = "INSERT INTO answer (parent, position, child) VALUES (?1, ?2, ?3)";
// An answer's rows go in by chunks of one statement each: most of what a
// single-row INSERT costs is the statement's own start and end, not the row.
constexpr std::size_t kAnswerChunk = 8;

std::string insertAnswersSql() {
  std::string sql = "INSERT INTO answer (parent, position, child) VALUES ";
  for (std::size_t row = 0; row < kAnswerChunk; ++row) {
    if (row > 0) sql += ", ";
    sql += "(?1, ?" + std::to_string(2 + 2 * row) + ", ?" + std::to_string(3 + 2 * row) + ')';
  }
  return sql;
}

constexpr std::string_view kSetFetchedAt = "UPDATE keyword SET fetched_at = ?2 WHERE id = ?1";
constexpr std::string_view kVolumesOfDay = "SELECT today, total FROM volume WHERE keyword = ?1 AND day = ?2";
constexpr std::string_view kInsertVolumes =
    "INSERT OR IGNORE INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)";

}  // namespace

KeywordStore::KeywordStore(Database& database)
    : m_database(database), m_keywordOfKey(database, kKeywordOfKey), m_insertKeyword(database, kInsertKeyword),
      m_setLastSeen(database, kSetLastSeen), m_fetchedAt(database, kFetchedAt),
      m_answerWords(database, kAnswerWords), m_deleteAnswer(database, kDeleteAnswer),
      m_insertAnswer(database, kInsertAnswer), m_insertAnswers(database, insertAnswersSql()),
      m_setFetchedAt(database, kSetFetchedAt),
      m_volumesOfDay(database, kVolumesOfDay), m_insertVolumes(database, kInsertVolumes),
      // BEGIN IMMEDIATE: the write lock is taken at the start (waiting out
      // another writer up to the busy time-out), so a transaction never fails
      // half-way for a lock.
      m_begin(database, "BEGIN IMMEDIATE"), m_commit(database, "COMMIT") {}

// What was not committed is rolled back: a run that ends by an error keeps
// what it committed, nothing half-done.
KeywordStore::~KeywordStore() {
  if (m_writing) rollback();
}

void KeywordStore::rollback() noexcept {
  m_writing = false;
  sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void KeywordStore::commitIfOld() {
  if (m_writing && std::chrono::steady_clock::now() - m_transactionBegan > kLongestTransaction) commit();
}

void KeywordStore::beginWriting() {
  commitIfOld();
  if (!m_writing) {
    m_begin.run();
    m_writing = true;
    m_transactionBegan = std::chrono::steady_clock::now();
  }
}

void KeywordStore::commit() {
  if (!m_writing) return;
  // Whatever the commit gives, the transaction is over: a failed one is
  // rolled back.
  try {
    m_commit.run();
    m_writing = false;
  } catch (...) {
    rollback();
    throw;
  }
}

std::int64_t KeywordStore::see(std::string_view shown) {
  return seeKey(text::normaliseKeyword(shown), shown, nowSeconds());
}

std::int64_t KeywordStore::seeKey(std::string&& key, std::string_view shown, std::int64_t now) {
  if (const auto known = m_idOfKey.find(key); known != m_idOfKey.end()) return known->second;
  beginWriting();
  m_insertKeyword.bind(1, key).bind(2, shown).bind(3, now).run();
  std::int64_t id = 0;
  if (m_database.changes() == 1) {
    id = m_database.lastInsertId();
  } else {
    m_keywordOfKey.bind(1, key);
    if (!m_keywordOfKey.step()) m_database.fail("a keyword vanished while it was being recorded");
    id = m_keywordOfKey.columnInteger(0);
    m_keywordOfKey.reset();
    m_setLastSeen.bind(1, id).bind(2, now).run();
  }
  m_idOfKey.emplace(std::move(key), id);
  return id;
}

std::optional<std::vector<std::string>> KeywordStore::recordedWords(std::int64_t id, std::int64_t fetchedAfter) {
  commitIfOld();
  m_fetchedAt.bind(1, id);
  const bool fresh = m_fetchedAt.step() && !m_fetchedAt.columnIsNull(0) && m_fetchedAt.columnInteger(0) > fetchedAfter;
  m_fetchedAt.reset();
  if (!fresh) return std::nullopt;
  std::vector<std::string> words;
  m_answerWords.bind(1, id);
  while (m_answerWords.step()) words.emplace_back(m_answerWords.columnText(0));
  m_answerWords.reset();
  return words;
}

void KeywordStore::recordWords(std::int64_t id, const std::vector<std::string>& words) {
  beginWriting();
  const std::int64_t now = nowSeconds();
  std::vector<std::int64_t> children;
  std::unordered_set<std::int64_t> inAnswer;
  children.reserve(words.size());
  for (const std::string& word : words) {
    std::string key = text::normaliseKeyword(word);
    if (key.empty()) continue;
    const std::int64_t child = seeKey(std::move(key), word, now);
    if (inAnswer.insert(child).second) children.push_back(child);
  }
  m_deleteAnswer.bind(1, id).run();
  std::size_t position = 0;
  if (children.size() >= kAnswerChunk) m_insertAnswers.bind(1, id);
  for (; position + kAnswerChunk <= children.size(); position += kAnswerChunk) {
    for (std::size_t row = 0; row < kAnswerChunk; ++row) {
      const int parameter = 2 + 2 * static_cast<int>(row);
      m_insertAnswers.bind(parameter, static_cast<std::int64_t>(position + row))
          .bind(parameter + 1, children[position + row]);
    }
    m_insertAnswers.run();
  }
  for (; position < children.size(); ++position) {
    m_insertAnswer.bind(1, id).bind(2, static_cast<std::int64_t>(position)).bind(3, children[position]).run();
  }
  m_setFetchedAt.bind(1, id).bind(2, now).run();
}

std::optional<RecordedVolumes> KeywordStore::recordedVolumes(std::int64_t id, std::string_view day) {
  commitIfOld();
  m_volumesOfDay.bind(1, id).bind(2, day);
  std::optional<RecordedVolumes> volumes;
  if (m_volumesOfDay.step()) volumes = RecordedVolumes{m_volumesOfDay.columnInteger(0), m_volumesOfDay.columnInteger(1)};
  m_volumesOfDay.reset();
  return volumes;
}

void KeywordStore::recordVolumes(std::int64_t id, std::string_view day, RecordedVolumes volumes) {
  beginWriting();
  m_insertVolumes.bind(1, id).bind(2, day).bind(3, volumes.today).bind(4, volumes.total).run();
}

}  // namespace quorvane::library
