#include "library/server_keyword_store.h"

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "i18n/translate.h"
#include "library/clock.h"
#include "library/postgres_arrays.h"

namespace quorvane::library {
namespace {

// So many reached keywords go in at once.
constexpr std::size_t kReachedBatch = 256;
// How long a read of the negative words, or of the day, serves: each call in
// a round trip of its own would cost the miner more than its answer.
constexpr auto kNegativeWordsFresh = std::chrono::milliseconds{200};
constexpr auto kTodayFresh = std::chrono::seconds{10};
// How often a transaction that the server ended as a deadlock or a
// serialization failure is run again.
constexpr int kTries = 5;
// How often a server out of reach is tried again, and a stop looked for.
constexpr auto kReconnectPause = std::chrono::seconds{1};
constexpr auto kStopPoll = std::chrono::milliseconds{20};

// Keywords by key, each once, in the order of their keys: the order in which
// every statement here locks keyword rows, so that two miners never wait for
// each other in a circle.
struct KeyedWords {
  std::vector<std::string> keys;
  std::vector<std::string_view> shown;
};

KeyedWords keyed(std::vector<std::pair<std::string, std::string_view>> words) {
  // Stable: of equal keys, the first shown form stays.
  std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  KeyedWords out;
  for (auto& [key, shown] : words) {
    if (key.empty() || (!out.keys.empty() && out.keys.back() == key)) continue;
    out.keys.push_back(std::move(key));
    out.shown.push_back(shown);
  }
  return out;
}

// Makes the keywords that are new and moves every one's last_seen; their
// ids and fetched_at (NULL: -1) by key. A keyword another miner made first
// keeps its shown form and first_seen.
constexpr std::string_view kSeeKeywords =
    "INSERT INTO quorvane.keyword AS k (key, shown, first_seen, last_seen) "
    "SELECT key, shown, $3, $3 FROM unnest($1::bytea[], $2::bytea[]) AS w (key, shown) ORDER BY key "
    "ON CONFLICT (key) DO UPDATE SET last_seen = greatest(k.last_seen, excluded.last_seen) "
    "RETURNING k.id, k.key, coalesce(k.fetched_at, -1)";

struct Seen {
  std::int64_t id = 0;
  std::int64_t fetchedAt = -1;
};

std::unordered_map<std::string, Seen> seeKeywords(postgres::Connection& server, const KeyedWords& words,
                                                  std::int64_t at) {
  const postgres::Result rows = server.query(
      kSeeKeywords,
      postgres::Parameters()
          .text(postgres::byteaArray(words.keys, [](const std::string& key) { return std::string_view(key); }))
          .text(postgres::byteaArray(words.shown, [](std::string_view shown) { return shown; }))
          .integer(at));
  std::unordered_map<std::string, Seen> seen;
  seen.reserve(static_cast<std::size_t>(rows.rows()));
  for (int row = 0; row < rows.rows(); ++row) {
    seen.emplace(std::string(rows.value(row, 1)), Seen{rows.integer(row, 0), rows.integer(row, 2)});
  }
  return seen;
}

bool isRetryable(const postgres::ServerError& error) {
  return error.sqlState() == "40P01" || error.sqlState() == "40001";
}

// The request is answered: no run holds it any more.
void endClaims(postgres::Connection& server, const std::string& key, std::string_view request) {
  (void)server.query("DELETE FROM quorvane.claim WHERE key = $1 AND request = $2",
                     postgres::Parameters().bytes(key).text(request));
}

template <typename Work>
void inTransaction(postgres::Connection& server, Work work) {
  for (int attempt = 1;; ++attempt) {
    try {
      postgres::Transaction transaction(server);
      if (work()) transaction.commit();
      return;
    } catch (const postgres::ServerError& error) {
      if (!isRetryable(error) || attempt == kTries) throw;
    }
  }
}

}  // namespace

ServerKeywordStore::ServerKeywordStore(ServerLibrary& library, ServerSettings settings)
    : m_library(library), m_settings(std::move(settings)), m_runName(newRunName()), m_renewal(m_settings.lease) {}

template <typename Work>
auto ServerKeywordStore::onServer(Work work) -> decltype(work()) {
  for (;;) {
    try {
      return work();
    } catch (const postgres::ServerError& error) {
      if (!error.connectionLost()) throw;
    }
    reconnect();
  }
}

template <typename Work>
void ServerKeywordStore::transact(Work work) {
  onServer([&] { inTransaction(m_library.connection, work); });
}

void ServerKeywordStore::reconnect() {
  if (m_settings.outOfReach) m_settings.outOfReach(true);
  const std::string place = m_library.connection.place();
  const std::string operation = m_library.connection.operation();
  const auto since = std::chrono::steady_clock::now();
  for (;;) {
    for (auto waited = std::chrono::milliseconds{0}; waited < kReconnectPause; waited += kStopPoll) {
      if (m_settings.stopRequested && m_settings.stopRequested()) {
        throw ServerOutOfReach(operation, place, i18n::_("stopped while the server was out of reach"));
      }
      std::this_thread::sleep_for(kStopPoll);
    }
    try {
      m_library.connection = postgres::Connection(m_library.address, operation);
      break;
    } catch (const postgres::ServerError&) {
      if (std::chrono::steady_clock::now() - since >= m_settings.giveUp) {
        throw ServerOutOfReach(operation, place,
                               i18n::_f("the server was out of reach for {0} seconds", m_settings.giveUp.count()));
      }
    }
  }
  if (m_settings.outOfReach) m_settings.outOfReach(false);
}

ServerKeywordStore::~ServerKeywordStore() {
  try {
    (void)m_library.connection.query("DELETE FROM quorvane.claim WHERE miner = $1",
                                     postgres::Parameters().text(m_runName));
  } catch (const LibraryError&) {
  }
}

Claim ServerKeywordStore::claim(Request request, std::string_view shown, std::string_view day) {
  keepClaims();
  const std::string key = text::normaliseKeyword(shown);
  if (key.empty()) return Claim::ThisRun;
  // Taken when nobody holds it, its lease lapsed, or it is this run's.
  const postgres::Result taken = onServer([&] {
    return m_library.connection.query(
        "INSERT INTO quorvane.claim AS c (key, request, miner, until) "
        "VALUES ($1, $2, $3, now() + make_interval(secs => $4)) "
        "ON CONFLICT (key, request) DO UPDATE SET miner = excluded.miner, until = excluded.until "
        "WHERE c.until < now() OR c.miner = excluded.miner RETURNING 1",
        postgres::Parameters()
            .bytes(key)
            .text(requestName(request, day))
            .text(m_runName)
            .integer(m_renewal.lease().count()));
  });
  return taken.rows() == 1 ? Claim::ThisRun : Claim::AnotherRun;
}

void ServerKeywordStore::release(Request request, std::string_view shown, std::string_view day) {
  onServer([&] {
    (void)m_library.connection.query(
        "DELETE FROM quorvane.claim WHERE key = $1 AND request = $2 AND miner = $3",
        postgres::Parameters().bytes(text::normaliseKeyword(shown)).text(requestName(request, day)).text(m_runName));
  });
}

void ServerKeywordStore::keepClaims() {
  if (!m_renewal.due()) return;
  onServer([&] {
    (void)m_library.connection.query(
        "UPDATE quorvane.claim SET until = now() + make_interval(secs => $2) WHERE miner = $1",
        postgres::Parameters().text(m_runName).integer(m_renewal.lease().count()));
  });
}

void ServerKeywordStore::see(std::string_view shown) {
  m_reached.emplace_back(shown);
  if (m_reached.size() >= kReachedBatch) fileReached();
}

void ServerKeywordStore::fileReached() {
  if (m_reached.empty()) return;
  std::vector<std::pair<std::string, std::string_view>> words;
  words.reserve(m_reached.size());
  for (const std::string& shown : m_reached) words.emplace_back(text::normaliseKeyword(shown), shown);
  const KeyedWords reached = keyed(std::move(words));
  if (!reached.keys.empty()) {
    const std::int64_t now = nowSeconds();
    // A keyword another run reached this second already is not written
    // again: with miners walking one tree, rewriting unchanged rows would
    // be most of the server's work.
    onServer([&] {
      (void)m_library.connection.query(
          "INSERT INTO quorvane.keyword AS k (key, shown, first_seen, last_seen) "
          "SELECT key, shown, $3, $3 FROM unnest($1::bytea[], $2::bytea[]) AS w (key, shown) ORDER BY key "
          "ON CONFLICT (key) DO UPDATE SET last_seen = excluded.last_seen WHERE k.last_seen < excluded.last_seen",
          postgres::Parameters()
              .text(postgres::byteaArray(reached.keys, [](const std::string& key) { return std::string_view(key); }))
              .text(postgres::byteaArray(reached.shown, [](std::string_view shown) { return shown; }))
              .integer(now));
    });
  }
  m_reached.clear();
}

std::optional<std::vector<std::string>> ServerKeywordStore::recordedWords(std::string_view shown,
                                                                          std::int64_t fetchedAfter) {
  // One statement, so one state of the library: a keyword fetched after the
  // limit gives one row at least, a NULL word for an empty answer.
  const postgres::Result rows = onServer([&] {
    return m_library.connection.query(
        "SELECT c.shown FROM quorvane.keyword p "
        "LEFT JOIN quorvane.answer a ON a.parent = p.id LEFT JOIN quorvane.keyword c ON c.id = a.child "
        "WHERE p.key = $1 AND p.fetched_at > $2 ORDER BY a.position",
        postgres::Parameters().bytes(text::normaliseKeyword(shown)).integer(fetchedAfter));
  });
  if (rows.rows() == 0) return std::nullopt;
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(rows.rows()));
  for (int row = 0; row < rows.rows(); ++row) {
    if (!rows.isNull(row, 0)) words.emplace_back(rows.value(row, 0));
  }
  return words;
}

void ServerKeywordStore::recordWords(std::string_view shown, std::vector<std::string> words) {
  std::string parentKey = text::normaliseKeyword(shown);
  // A keyword of an empty key is never recorded, so it has no answer.
  if (parentKey.empty()) return;
  const std::int64_t fetchedAt = nowSeconds();

  // The answer's keys in answer order, each once (the parent's own key may
  // be among them), and every key with its shown form once, the parent's
  // first.
  std::vector<std::string> answerKeys;
  std::vector<std::pair<std::string, std::string_view>> all;
  all.reserve(words.size() + 1);
  all.emplace_back(parentKey, shown);
  for (const std::string& word : words) {
    std::string key = text::normaliseKeyword(word);
    if (key.empty()) continue;
    answerKeys.push_back(key);
    all.emplace_back(std::move(key), word);
  }
  const KeyedWords keywords = keyed(std::move(all));

  postgres::Connection& server = m_library.connection;
  bool answeredLater = false;
  transact([&] {
    const auto seen = seeKeywords(server, keywords, fetchedAt);
    const auto parent = seen.find(parentKey);
    if (parent == seen.end()) server.fail("a keyword vanished while it was being recorded");
    // Of two miners' answers for one keyword, the one fetched later stays.
    if (parent->second.fetchedAt > fetchedAt) {
      answeredLater = true;
      return false;
    }
    std::vector<std::int64_t> children;
    children.reserve(answerKeys.size());
    std::unordered_set<std::int64_t> inAnswer;
    for (const std::string& key : answerKeys) {
      const auto child = seen.find(key);
      if (child == seen.end()) server.fail("a keyword vanished while it was being recorded");
      if (inAnswer.insert(child->second.id).second) children.push_back(child->second.id);
    }
    const std::int64_t id = parent->second.id;
    (void)server.query("DELETE FROM quorvane.answer WHERE parent = $1", postgres::Parameters().integer(id));
    if (!children.empty()) {
      (void)server.query("INSERT INTO quorvane.answer (parent, position, child) "
                         "SELECT $1, position - 1, child FROM unnest($2::bigint[]) WITH ORDINALITY AS a (child, position)",
                         postgres::Parameters().integer(id).text(postgres::bigintArray(
                             children, [](std::int64_t child) { return std::optional<std::int64_t>(child); })));
    }
    (void)server.query("UPDATE quorvane.keyword SET fetched_at = $2 WHERE id = $1",
                       postgres::Parameters().integer(id).integer(fetchedAt));
    endClaims(server, parentKey, {});
    return true;
  });
  // Nothing of this answer stays; the request is answered all the same.
  if (answeredLater) onServer([&] { endClaims(server, parentKey, {}); });
}

std::string ServerKeywordStore::today() {
  const auto now = std::chrono::steady_clock::now();
  if (m_today.empty() || now - m_todayReadAt > kTodayFresh) {
    m_today = onServer([&] { return serverToday(m_library); });
    m_todayReadAt = now;
  }
  return m_today;
}

std::optional<RecordedVolumes> ServerKeywordStore::recordedVolumes(std::string_view shown, std::string_view day) {
  const postgres::Result rows = onServer([&] {
    return m_library.connection.query(
        "SELECT v.today, v.total FROM quorvane.keyword k JOIN quorvane.volume v ON v.keyword = k.id "
        "WHERE k.key = $1 AND v.day = $2",
        postgres::Parameters().bytes(text::normaliseKeyword(shown)).text(day));
  });
  if (rows.rows() == 0) return std::nullopt;
  return RecordedVolumes{rows.integer(0, 0), rows.integer(0, 1)};
}

void ServerKeywordStore::recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes) {
  std::string key = text::normaliseKeyword(shown);
  if (key.empty()) return;
  const std::int64_t at = nowSeconds();
  transact([&] {
    (void)m_library.connection.query(
        "WITH k AS (INSERT INTO quorvane.keyword AS k (key, shown, first_seen, last_seen) VALUES ($1, $2, $3, $3) "
        "ON CONFLICT (key) DO UPDATE SET last_seen = greatest(k.last_seen, excluded.last_seen) RETURNING k.id) "
        "INSERT INTO quorvane.volume (keyword, day, today, total) SELECT id, $4, $5, $6 FROM k "
        "ON CONFLICT (keyword, day) DO NOTHING",
        postgres::Parameters().bytes(key).bytes(shown).integer(at).text(day).integer(volumes.today).integer(
            volumes.total));
    endClaims(m_library.connection, key, day);
    return true;
  });
}

const text::NegativeWords& ServerKeywordStore::negativeWords() {
  const auto now = std::chrono::steady_clock::now();
  if (m_negativeSeen >= 0 && now - m_negativeReadAt < kNegativeWordsFresh) return m_negative;
  m_negativeReadAt = now;
  // The largest id and the count differ after any word is added or removed,
  // as the file's stamp does (ids never come back).
  const std::int64_t version = onServer([&] {
    return m_library.connection
        .query("SELECT coalesce(max(id), 0) * 4294967296 + count(*) FROM quorvane.negative_word")
        .integer(0, 0);
  });
  if (version == m_negativeSeen) return m_negative;
  const postgres::Result keys =
      onServer([&] { return m_library.connection.query("SELECT key FROM quorvane.negative_word ORDER BY id"); });
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(keys.rows()));
  for (int row = 0; row < keys.rows(); ++row) words.emplace_back(keys.value(row, 0));
  m_negative = text::NegativeWords(words);
  m_negativeSeen = version;
  return m_negative;
}

void ServerKeywordStore::commit() { fileReached(); }

}  // namespace quorvane::library
