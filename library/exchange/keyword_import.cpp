#include "library/exchange/keyword_import.h"

#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

constexpr std::string_view kInsertKeyword = R"sql(
INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3)
ON CONFLICT (key) DO NOTHING
)sql";

// Large enough that the commits cost little, small enough that a writer
// waiting for the library is not kept waiting long.
constexpr std::uint64_t kKeywordsPerTransaction = 20'000;

}  // namespace

KeywordImport::KeywordImport(Database& database, std::int64_t now)
    : m_database(database), m_now(now), m_insert(database.prepare(kInsertKeyword)) {}

void KeywordImport::add(std::string_view shown) {
  const std::string key = text::normaliseKeyword(shown);
  if (key.empty()) return;
  if (!m_transaction) m_transaction.emplace(m_database);
  m_insert.reset();
  m_insert.bind(1, key).bind(2, shown).bind(3, m_now);
  m_insert.run();
  if (m_database.changes() > 0) {
    ++m_counts.added;
  } else {
    ++m_counts.known;
  }
  if (++m_pending == kKeywordsPerTransaction) commit();
}

void KeywordImport::commit() {
  if (!m_transaction) return;
  m_transaction->commit();
  m_transaction.reset();
  m_pending = 0;
  m_committed = m_counts;
}

}  // namespace quorvane::library
