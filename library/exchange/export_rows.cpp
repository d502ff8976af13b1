#include "library/exchange/export_rows.h"

#include "text/keyword_key.h"
#include "library/negative_words.h"
#include "service/code_page_rules.h"

namespace quorvane::library {
namespace {

// ?1 the key under which to keep keywords (NULL: all), ?2 the least total,
// ?3 the least today (NULL: no limit). A keyword's latest figures are those
// of its greatest day; a keyword without figures has NULLs there, which no
// limit passes. The ORDER BY comes from kOrders.
constexpr std::string_view kSelectRows = R"sql(
WITH RECURSIVE under(id) AS (
  SELECT id FROM keyword WHERE key = ?1
  UNION
  SELECT answer.child FROM answer JOIN under ON answer.parent = under.id
)
SELECT k.id, k.key, k.shown, k.first_seen, k.last_seen, v.day, v.today, v.total
FROM keyword AS k
LEFT JOIN volume AS v ON v.keyword = k.id AND v.day = (SELECT max(day) FROM volume WHERE keyword = k.id)
WHERE (?1 IS NULL OR k.id IN (SELECT id FROM under))
  AND (?2 IS NULL OR v.total >= ?2)
  AND (?3 IS NULL OR v.today >= ?3)
)sql";

// One keyword's row by id, its latest figures as kSelectRows gives them.
constexpr std::string_view kSelectRowById = R"sql(
SELECT k.shown, k.first_seen, k.last_seen, v.day, v.today, v.total, k.key
FROM keyword AS k
LEFT JOIN volume AS v ON v.keyword = k.id AND v.day = (SELECT max(day) FROM volume WHERE keyword = k.id)
WHERE k.id = ?1
)sql";


// The parent shown in an export: of the keywords whose answers hold this
// one, the one seen first.
constexpr std::string_view kSelectParent = R"sql(
SELECT p.shown FROM answer AS a JOIN keyword AS p ON p.id = a.parent
WHERE a.child = ?1 ORDER BY p.first_seen, p.id LIMIT 1
)sql";

// The same parents for every keyword at once, in keyword order: read beside
// rows in that order, it costs one step per answer row instead of a search
// and a sort per keyword.
constexpr std::string_view kSelectParentsInOrder = R"sql(
SELECT a.child, p.first_seen, p.id, p.shown FROM answer AS a JOIN keyword AS p ON p.id = a.parent
ORDER BY a.child
)sql";

constexpr std::uint64_t kProgressEvery = 4096;

// The parent of each keyword, asked in increasing keyword order: a walk
// through all answer rows in that order, beside the export's own.
class ParentWalk {
 public:
  explicit ParentWalk(Database& database) : m_statement(database.prepare(kSelectParentsInOrder)) {
    m_more = m_statement.step();
  }

  // Valid until the next call.
  std::string_view parentOf(std::int64_t keyword) {
    while (m_more && m_statement.columnInteger(0) < keyword) m_more = m_statement.step();
    m_parent.clear();
    bool found = false;
    std::int64_t bestSeen = 0;
    std::int64_t bestId = 0;
    // Of the keyword's answer rows, the parent seen first (then the lower id).
    while (m_more && m_statement.columnInteger(0) == keyword) {
      const std::int64_t seen = m_statement.columnInteger(1);
      const std::int64_t id = m_statement.columnInteger(2);
      if (!found || seen < bestSeen || (seen == bestSeen && id < bestId)) {
        found = true;
        bestSeen = seen;
        bestId = id;
        m_parent = m_statement.columnText(3);
      }
      m_more = m_statement.step();
    }
    return m_parent;
  }

 private:
  Statement m_statement;
  bool m_more = false;
  std::string m_parent;
};

}  // namespace

std::string_view exportOrderClause(ExportOrder order) {
  switch (order) {
    case ExportOrder::Recorded: return "ORDER BY k.id";
    case ExportOrder::Keyword: return "ORDER BY k.key";
    case ExportOrder::Total: return "ORDER BY v.total DESC NULLS LAST, k.id";
    case ExportOrder::Today: return "ORDER BY v.today DESC NULLS LAST, k.id";
    case ExportOrder::FirstSeen: return "ORDER BY k.first_seen, k.id";
  }
  return "ORDER BY k.id";
}

ParentLookup::ParentLookup(Database& database) : m_statement(database.prepare(kSelectParent)) {}

std::string_view ParentLookup::parentOf(std::int64_t keyword) {
  m_statement.bind(1, keyword);
  m_parent.assign(m_statement.step() ? m_statement.columnText(0) : std::string_view{});
  m_statement.reset();
  return m_parent;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const code_page::Sequence sequence = code_page::utf8Sequence(text.substr(i));
    i += sequence.length;
  }
  return count;
}

std::optional<ExportCounts> writeExportRows(ExportRowSource& source, const ExportFilter& filter, ExportWriter& writer,
                                            const ExportProgress& progress) {
  // The library's stored negative words hide keywords on top of the
  // export's own.
  std::vector<std::string> excludedWords = filter.excludedWords;
  for (std::string& key : source.negativeWordKeys()) excludedWords.push_back(std::move(key));
  const text::NegativeWords excluded(excludedWords);
  ExportCounts counts;
  ExportRow row;
  while (const StoredExportRow* stored = source.next()) {
    if (++counts.read % kProgressEvery == 0 && progress && !progress(counts)) return std::nullopt;
    if (filter.maxLength && characterCount(stored->shown) > *filter.maxLength) continue;
    bool containsAll = true;
    for (const std::string& text : filter.containedTexts) {
      if (stored->key.find(text) == std::string_view::npos) {
        containsAll = false;
        break;
      }
    }
    if (!containsAll || excluded.excludesKey(stored->key)) continue;

    row.parent = source.parent();
    row.keyword = stored->shown;
    row.firstSeen = stored->firstSeen;
    row.lastSeen = stored->lastSeen;
    row.hasVolume = stored->hasVolume;
    row.volumeDay = stored->volumeDay;
    row.today = stored->today;
    row.total = stored->total;
    writer.write(row);
    ++counts.written;
  }
  if (progress) progress(counts);
  return counts;
}

namespace {

// A library file's rows, from a statement in the caller's read transaction.
template <typename Parents>
class FileRowSource final : public ExportRowSource {
 public:
  FileRowSource(Database& database, Statement& rows) : m_database(database), m_rows(rows), m_parents(database) {}

  std::vector<std::string> negativeWordKeys() override { return library::negativeWordKeys(m_database); }

  const StoredExportRow* next() override {
    if (!m_rows.step()) return nullptr;
    m_row.id = m_rows.columnInteger(0);
    m_row.key = m_rows.columnText(1);
    m_row.shown = m_rows.columnText(2);
    m_row.firstSeen = m_rows.columnInteger(3);
    m_row.lastSeen = m_rows.columnInteger(4);
    m_row.hasVolume = !m_rows.columnIsNull(5);
    m_row.volumeDay = m_row.hasVolume ? m_rows.columnText(5) : std::string_view{};
    m_row.today = m_row.hasVolume ? m_rows.columnInteger(6) : 0;
    m_row.total = m_row.hasVolume ? m_rows.columnInteger(7) : 0;
    return &m_row;
  }

  std::string_view parent() override { return m_parents.parentOf(m_row.id); }

 private:
  Database& m_database;
  Statement& m_rows;
  Parents m_parents;
  StoredExportRow m_row;
};

}  // namespace

std::optional<ExportCounts> exportRows(Database& database, const ExportFilter& filter, ExportOrder order,
                                       ExportWriter& writer, const ExportProgress& progress) {
  ReadTransaction transaction(database);
  std::string sql(kSelectRows);
  sql += exportOrderClause(order);
  Statement rows = database.prepare(sql);
  if (filter.underKey) rows.bind(1, *filter.underKey);
  if (filter.minTotal) rows.bind(2, *filter.minTotal);
  if (filter.minToday) rows.bind(3, *filter.minToday);
  if (order == ExportOrder::Recorded) {
    FileRowSource<ParentWalk> source(database, rows);
    return writeExportRows(source, filter, writer, progress);
  }
  FileRowSource<ParentLookup> source(database, rows);
  return writeExportRows(source, filter, writer, progress);
}

std::optional<ExportCounts> exportRowsById(Database& database, const std::vector<std::int64_t>& ids,
                                           ExportWriter& writer, const ExportProgress& progress) {
  ReadTransaction transaction(database);
  Statement rows = database.prepare(std::string(kSelectRowById));
  ParentLookup parents(database);
  const text::NegativeWords hidden(negativeWordKeys(database));
  ExportCounts counts;
  ExportRow row;
  for (const std::int64_t id : ids) {
    if (++counts.read % kProgressEvery == 0 && progress && !progress(counts)) return std::nullopt;
    rows.reset();
    rows.bind(1, id);
    if (!rows.step() || hidden.excludesKey(rows.columnText(6))) continue;
    row.parent = parents.parentOf(id);
    row.keyword = rows.columnText(0);
    row.firstSeen = rows.columnInteger(1);
    row.lastSeen = rows.columnInteger(2);
    row.hasVolume = !rows.columnIsNull(3);
    row.volumeDay = row.hasVolume ? rows.columnText(3) : std::string_view{};
    row.today = row.hasVolume ? rows.columnInteger(4) : 0;
    row.total = row.hasVolume ? rows.columnInteger(5) : 0;
    writer.write(row);
    ++counts.written;
  }
  if (progress) progress(counts);
  return counts;
}

}  // namespace quorvane::library
