#include "library/keyword_store.h"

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
constexpr std::string_view kSetFetchedAt = "UPDATE keyword SET fetched_at = ?2 WHERE id = ?1";
constexpr std::string_view kVolumesOfDay = "SELECT today, total FROM volume WHERE keyword = ?1 AND day = ?2";
constexpr std::string_view kInsertVolumes =
    "INSERT OR IGNORE INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)";

}  // namespace

KeywordStore::KeywordStore(Database& database)
    : m_database(database), m_keywordOfKey(database, kKeywordOfKey), m_insertKeyword(database, kInsertKeyword),
      m_setLastSeen(database, kSetLastSeen), m_fetchedAt(database, kFetchedAt),
      m_answerWords(database, kAnswerWords), m_deleteAnswer(database, kDeleteAnswer),
      m_insertAnswer(database, kInsertAnswer), m_setFetchedAt(database, kSetFetchedAt),
      m_volumesOfDay(database, kVolumesOfDay), m_insertVolumes(database, kInsertVolumes) {}

// What was not committed is rolled back by the transaction's own destructor:
// a run that ends by an error keeps what it committed, nothing half-done.
KeywordStore::~KeywordStore() = default;

void KeywordStore::commitIfOld() {
  if (m_transaction && std::chrono::steady_clock::now() - m_transactionBegan > kLongestTransaction) commit();
}

void KeywordStore::beginWriting() {
  commitIfOld();
  if (!m_transaction) {
    m_transaction.emplace(m_database);
    m_transactionBegan = std::chrono::steady_clock::now();
  }
}

void KeywordStore::commit() {
  if (!m_transaction) return;
  // Whatever the commit gives, the transaction is over: a failed one is rolled
  // back by its destructor.
  struct Ending {
    std::optional<Transaction>& transaction;
    ~Ending() { transaction.reset(); }
  } ending{m_transaction};
  m_transaction->commit();
}

std::int64_t KeywordStore::see(std::string_view shown) { return seeKey(text::normaliseKeyword(shown), shown); }

std::int64_t KeywordStore::seeKey(std::string&& key, std::string_view shown) {
  if (const auto known = m_idOfKey.find(key); known != m_idOfKey.end()) return known->second;
  beginWriting();
  const std::int64_t now = nowSeconds();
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
  std::vector<std::int64_t> children;
  std::unordered_set<std::int64_t> inAnswer;
  children.reserve(words.size());
  for (const std::string& word : words) {
    std::string key = text::normaliseKeyword(word);
    if (key.empty()) continue;
    const std::int64_t child = seeKey(std::move(key), word);
    if (inAnswer.insert(child).second) children.push_back(child);
  }
  m_deleteAnswer.bind(1, id).run();
  for (std::size_t position = 0; position < children.size(); ++position) {
    m_insertAnswer.bind(1, id).bind(2, static_cast<std::int64_t>(position)).bind(3, children[position]).run();
  }
  m_setFetchedAt.bind(1, id).bind(2, nowSeconds()).run();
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
