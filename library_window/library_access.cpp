/*
 * Feeds the table's RowIndex from the SQLite library on the table's thread. A load runs beginLoad,
 * then loadSome until it gives false, then endLoad. One read transaction holds two cursors, new
 * keywords by id and each keyword's latest figures by keyword, and they are walked side by side as
 * a merge. Each load's first id and start time are queued so that updateRecentFigures can reread
 * figures a miner files after the rows were read.
 */
#include "library_window/library_access.h"

#include "library/negative_words.h"
#include "library_window/remembered.h"

namespace quorvane::library_window {
namespace {

constexpr std::string_view kKeywordsAfter = "SELECT id, key, first_seen FROM keyword WHERE id > ?1 ORDER BY id";
// Each keyword's latest figures: SQLite gives the row of max(day) for the
// bare columns.
constexpr std::string_view kLatestVolumesFrom =
    "SELECT keyword, max(day), today, total FROM volume WHERE keyword >= ?1 GROUP BY keyword ORDER BY keyword";
constexpr std::string_view kAnswers = "SELECT child, parent FROM answer";
// Figures filed this long after their keyword still reach the table.
constexpr auto kRecentFigures = std::chrono::seconds{120};
constexpr std::size_t kCheckEvery = 1u << 16;

}  // namespace

LibraryReader::LibraryReader(library::Database& database) : m_database(database) {}

void LibraryReader::beginLoad(RowIndex& index) {
  const std::int64_t afterId = index.lastId();
  m_reading.emplace(m_database);
  // Only an empty index is reserved for, so the first full load sizes it once; later loads add few
  // rows.
  if (index.size() == 0) {
    // The ids are dense as a rule: the greatest one is about the number of rows.
    const std::int64_t expected = m_database.queryInteger("SELECT coalesce(max(id), 0) FROM keyword");
    if (expected > 0) index.reserve(static_cast<std::size_t>(expected));
  }
  m_keywords.emplace(m_database.prepare(kKeywordsAfter));
  m_keywords->bind(1, afterId);
  m_volumes.emplace(m_database.prepare(kLatestVolumesFrom));
  // Keywords use id > afterId and figures use keyword >= afterId + 1, which is the same range:
  // with lastId 500, both start at 501.
  m_volumes->bind(1, afterId + 1);
  // The figures cursor is stepped once here so that loadSome can compare its current keyword
  // before stepping again.
  m_moreVolumes = m_volumes->step();
  m_recentLoads.emplace_back(std::chrono::steady_clock::now(), afterId + 1);
}

bool LibraryReader::loadSome(RowIndex& index, std::size_t rows) {
  for (std::size_t n = 0; n < rows; ++n) {
    if (!m_keywords->step()) return false;
    const std::int64_t id = m_keywords->columnInteger(0);
    while (m_moreVolumes && m_volumes->columnInteger(0) < id) m_moreVolumes = m_volumes->step();
    if (m_moreVolumes && m_volumes->columnInteger(0) == id && !m_volumes->columnIsNull(1)) {
      index.append(id, m_keywords->columnText(1), m_keywords->columnInteger(2), m_volumes->columnText(1),
                   m_volumes->columnInteger(2), m_volumes->columnInteger(3));
    } else {
      // When there is no figures row or the day is null, the row goes in without figures.
      index.append(id, m_keywords->columnText(1), m_keywords->columnInteger(2), {}, 0, 0);
    }
  }
  return true;
}

void LibraryReader::endLoad() {
  // The statements are dropped before the transaction ends.
  m_keywords.reset();
  m_volumes.reset();
  m_reading.reset();
}

void LibraryReader::updateRecentFigures(RowIndex& index) {
  const auto now = std::chrono::steady_clock::now();
  // The first load is not recent: the library had those figures already.
  while (!m_recentLoads.empty() && (m_recentLoads.front().second <= 1 || now - m_recentLoads.front().first > kRecentFigures)) {
    m_recentLoads.pop_front();
  }
  if (m_recentLoads.empty()) return;
  library::Statement volumes = m_database.prepare(kLatestVolumesFrom);
  // Binding the oldest remaining start covers every recent load in one query.
  volumes.bind(1, m_recentLoads.front().second);
  while (volumes.step()) {
    if (volumes.columnIsNull(1)) continue;
    const auto row = index.rowOf(volumes.columnInteger(0));
    if (!row) continue;  // filed after the rows were read: it comes with them
    index.setFigures(*row, volumes.columnText(1), volumes.columnInteger(2), volumes.columnInteger(3));
  }
}

bool LibraryReader::loadParents(RowIndex& index, const std::function<bool()>& abandoned) {
  const library::ReadTransaction reading(m_database);
  library::Statement answers = m_database.prepare(kAnswers);
  index.beginParents();
  std::size_t read = 0;
  while (answers.step()) {
    // Abandonment is checked once per 65536 answers; returning false here leaves endParents
    // uncalled.
    if (++read % kCheckEvery == 0 && abandoned()) return false;
    index.noteAnswer(answers.columnInteger(0), answers.columnInteger(1));
  }
  index.endParents();
  return true;
}

std::vector<std::string> LibraryReader::negativeWords() { return library::negativeWordKeys(m_database); }

std::int64_t LibraryReader::negativeWordsVersion() { return library::negativeWordsVersion(m_database); }

std::optional<std::string> LibraryReader::setting(const std::string& name) {
  return rememberedSetting(m_database, name);
}

}  // namespace quorvane::library_window
