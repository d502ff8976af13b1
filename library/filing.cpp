/*
 * Files fetched answers and day figures into the keyword tables, using prepared statements on a
 * connection whose write transaction the caller holds. Filer::file splits on the variant. For
 * figures, it ends the day's claims, gets the keyword's id through see, and inserts the day's row.
 * For answers, fileAnswer gets the parent id and each child id through see, leaves the answer
 * alone if a later one is stored, then rewrites its rows and stamps fetched_at. see caches ids by
 * key, so each key is inserted, or has its last_seen moved, at most once per Filer.
 */
#include "library/filing.h"

#include <unordered_set>

#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

// The UNIQUE key decides what is new, also between two miners: a keyword
// another run made first keeps its shown form and first_seen, and only its
// last_seen moves.
constexpr std::string_view kInsertKeyword =
    "INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3) ON CONFLICT (key) DO NOTHING";
constexpr std::string_view kKeywordOfKey = "SELECT id FROM keyword WHERE key = ?1";
constexpr std::string_view kSetLastSeen = "UPDATE keyword SET last_seen = max(last_seen, ?2) WHERE id = ?1";
constexpr std::string_view kFetchedAt = "SELECT fetched_at FROM keyword WHERE id = ?1";
constexpr std::string_view kDeleteAnswer = "DELETE FROM answer WHERE parent = ?1";
constexpr std::string_view kInsertAnswer = "INSERT INTO answer (parent, position, child) VALUES (?1, ?2, ?3)";
// An answer's rows go in by chunks of one statement each: most of what a
// single-row INSERT costs is the statement's own start and end, not the row.
constexpr std::size_t kAnswerChunk = 8;

std::string insertAnswersSql() {
  std::string sql = "INSERT INTO answer (parent, position, child) VALUES ";
  for (std::size_t row = 0; row < kAnswerChunk; ++row) {
    if (row > 0) sql += ", ";
    // Every row shares ?1, the parent, and takes the next two parameters: row 0 gives (?1, ?2,
    // ?3), row 1 gives (?1, ?4, ?5), and row 7 gives (?1, ?16, ?17).
    sql += "(?1, ?" + std::to_string(2 + 2 * row) + ", ?" + std::to_string(3 + 2 * row) + ')';
  }
  return sql;
}

constexpr std::string_view kSetFetchedAt = "UPDATE keyword SET fetched_at = ?2 WHERE id = ?1";
constexpr std::string_view kInsertVolumes =
    "INSERT OR IGNORE INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)";

constexpr std::string_view kEndClaims = "DELETE FROM claim WHERE key = ?1 AND request = ?2";

}  // namespace

Filer::Filer(Database& database)
    : m_database(database), m_insertKeyword(database, kInsertKeyword), m_keywordOfKey(database, kKeywordOfKey),
      m_setLastSeen(database, kSetLastSeen), m_fetchedAt(database, kFetchedAt),
      m_deleteAnswer(database, kDeleteAnswer), m_insertAnswer(database, kInsertAnswer),
      m_insertAnswers(database, insertAnswersSql()), m_setFetchedAt(database, kSetFetchedAt),
      m_insertVolumes(database, kInsertVolumes), m_endClaims(database, kEndClaims) {}

std::int64_t Filer::see(std::string&& key, std::string_view shown, std::int64_t at) {
  // A cached key returns without touching the database, so a repeated key costs a map lookup and
  // no write.
  if (const auto known = m_idOfKey.find(key); known != m_idOfKey.end()) return known->second;
  m_insertKeyword.bind(1, key).bind(2, shown).bind(3, at).run();
  std::int64_t id = 0;
  // One change means this call inserted the row. Otherwise DO NOTHING kept an existing row, whose
  // id is read back and whose last_seen moves through max, so it never goes backwards.
  if (m_database.changes() == 1) {
    id = m_database.lastInsertId();
  } else {
    m_keywordOfKey.bind(1, key);
    if (!m_keywordOfKey.step()) m_database.fail("a keyword vanished while it was being recorded");
    id = m_keywordOfKey.columnInteger(0);
    m_keywordOfKey.reset();
    m_setLastSeen.bind(1, id).bind(2, at).run();
  }
  m_idOfKey.emplace(std::move(key), id);
  return id;
}

void Filer::file(const Fetched& fetched) {
  if (const auto* answer = std::get_if<FetchedAnswer>(&fetched)) {
    fileAnswer(*answer);
    return;
  }
  const auto& volumes = std::get<FetchedVolumes>(fetched);
  std::string key = text::normaliseKeyword(volumes.keyword);
  if (key.empty()) return;
  // Figure claims are keyed by the normalised key and the day. Answer claims use an empty day
  // instead.
  m_endClaims.bind(1, key).bind(2, volumes.day).run();
  const std::int64_t id = see(std::move(key), volumes.keyword, volumes.fetchedAt);
  m_insertVolumes.bind(1, id).bind(2, volumes.day).bind(3, volumes.today).bind(4, volumes.total).run();
}

void Filer::fileAnswer(const FetchedAnswer& answer) {
  std::string parentKey = text::normaliseKeyword(answer.keyword);
  // A keyword of an empty key is never recorded, so it has no answer.
  if (parentKey.empty()) return;
  const std::int64_t fetchedAt = answer.fetchedAt;
  m_endClaims.bind(1, parentKey).bind(2, std::string_view{}).run();
  const std::int64_t parent = see(std::move(parentKey), answer.keyword, fetchedAt);
  // Of two miners' answers for one keyword, the one fetched later stays.
  m_fetchedAt.bind(1, parent);
  // Only a stored, non-null fetched_at that is strictly later stops the filing. An equal time
  // files again and writes the same rows, which keeps repeated filing harmless.
  const bool newer =
      m_fetchedAt.step() && !m_fetchedAt.columnIsNull(0) && m_fetchedAt.columnInteger(0) > fetchedAt;
  m_fetchedAt.reset();
  if (newer) return;

  std::vector<std::int64_t> children;
  std::unordered_set<std::int64_t> inAnswer;
  children.reserve(answer.words.size());
  for (const std::string& word : answer.words) {
    std::string key = text::normaliseKeyword(word);
    if (key.empty()) continue;
    const std::int64_t child = see(std::move(key), word, fetchedAt);
    // A repeated child keeps its first position. For example, words whose keys are A, B, A give
    // children [A, B].
    if (inAnswer.insert(child).second) children.push_back(child);
  }
  // The old rows go first, so a shorter new answer leaves no stale positions behind.
  m_deleteAnswer.bind(1, parent).run();
  std::size_t position = 0;
  // With 19 children, the chunked statement runs twice, for positions 0 to 15. The single-row
  // statement then inserts positions 16, 17 and 18.
  if (children.size() >= kAnswerChunk) m_insertAnswers.bind(1, parent);
  for (; position + kAnswerChunk <= children.size(); position += kAnswerChunk) {
    for (std::size_t row = 0; row < kAnswerChunk; ++row) {
      const int parameter = 2 + 2 * static_cast<int>(row);
      m_insertAnswers.bind(parameter, static_cast<std::int64_t>(position + row))
          .bind(parameter + 1, children[position + row]);
    }
    m_insertAnswers.run();
  }
  for (; position < children.size(); ++position) {
    m_insertAnswer.bind(1, parent).bind(2, static_cast<std::int64_t>(position)).bind(3, children[position]).run();
  }
  // This stamp is the time the check above compares against when a later answer for this keyword
  // is filed.
  m_setFetchedAt.bind(1, parent).bind(2, fetchedAt).run();
}

}  // namespace quorvane::library
