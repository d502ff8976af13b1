#include "library/exchange/server_export_rows.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::library {
namespace {

// As the file's statement (export_rows.cpp): $1 the key under which to keep
// keywords (NULL: all), $2 the least total, $3 the least today (NULL: no
// limit); the latest figures are those of the greatest day. The parent is
// the file's too: of the keywords whose answers hold this one, the one seen
// first, then the lower id. Days are compared byte by byte, as in the file,
// whatever the database's collation. The ORDER BY is the file's (exportOrderClause).
//
// The latest figures and the parents are worked out for all keywords at
// once and joined by id, not looked up keyword by keyword: a search per
// keyword costs the server several times the whole export's time.
constexpr std::string_view kSelectRows = R"sql(
DECLARE export_rows NO SCROLL CURSOR FOR
WITH RECURSIVE under(id) AS (
  SELECT id FROM quorvane.keyword WHERE key = $1::bytea
  UNION
  SELECT a.child FROM quorvane.answer AS a JOIN under ON a.parent = under.id
), latest AS (
  SELECT DISTINCT ON (keyword) keyword, day, today, total FROM quorvane.volume
  ORDER BY keyword, day COLLATE "C" DESC
), parents AS (
  SELECT DISTINCT ON (a.child) a.child, parent.shown
  FROM quorvane.answer AS a JOIN quorvane.keyword AS parent ON parent.id = a.parent
  ORDER BY a.child, parent.first_seen, parent.id
)
SELECT k.id, k.key, k.shown, k.first_seen, k.last_seen, v.day, v.today, v.total, p.shown
FROM quorvane.keyword AS k
LEFT JOIN latest AS v ON v.keyword = k.id
LEFT JOIN parents AS p ON p.child = k.id
WHERE ($1::bytea IS NULL OR k.id IN (SELECT id FROM under))
  AND ($2::bigint IS NULL OR v.total >= $2::bigint)
  AND ($3::bigint IS NULL OR v.today >= $3::bigint)
)sql";

// A cursor is planned for its first rows unless told otherwise, which here
// means a search per keyword; the export reads every row. Compiling the
// query's expressions (JIT) costs more than it saves on an export's simple
// ones. Both hold for the export's transaction only; a server older than
// JIT (before PostgreSQL 11) has no such setting to turn off.
constexpr const char* kWholeResultPlan =
    "SET LOCAL cursor_tuple_fraction = 1; "
    "SELECT set_config(name, 'off', true) FROM pg_catalog.pg_settings WHERE name = 'jit'";

// So many rows come in one answer: a few megabytes at most, and few enough
// round trips that they cost little beside the rows themselves.
constexpr std::string_view kFetchRows = "FETCH 10000 FROM export_rows";


class ServerRowSource final : public ExportRowSource {
 public:
  explicit ServerRowSource(postgres::Connection& server) : m_server(server) {}

  std::vector<std::string> negativeWordKeys() override {
    const postgres::Result words = m_server.query("SELECT key FROM quorvane.negative_word ORDER BY id");
    std::vector<std::string> keys;
    for (int row = 0; row < words.rows(); ++row) keys.emplace_back(words.value(row, 0));
    return keys;
  }

  const StoredExportRow* next() override {
    if (++m_index >= m_rows.rows()) {
      if (m_done) return nullptr;
      m_rows = m_server.query(kFetchRows);
      m_index = 0;
      if (m_rows.rows() == 0) {
        m_done = true;
        return nullptr;
      }
    }
    const int i = m_index;
    m_row.id = m_rows.integer(i, 0);
    m_row.key = m_rows.value(i, 1);
    m_row.shown = m_rows.value(i, 2);
    m_row.firstSeen = m_rows.integer(i, 3);
    m_row.lastSeen = m_rows.integer(i, 4);
    m_row.hasVolume = !m_rows.isNull(i, 5);
    m_row.volumeDay = m_rows.value(i, 5);
    m_row.today = m_row.hasVolume ? m_rows.integer(i, 6) : 0;
    m_row.total = m_row.hasVolume ? m_rows.integer(i, 7) : 0;
    return &m_row;
  }

  std::string_view parent() override { return m_rows.value(m_index, 8); }

 private:
  postgres::Connection& m_server;
  postgres::Result m_rows;
  int m_index = -1;
  bool m_done = false;
  StoredExportRow m_row;
};

}  // namespace

std::optional<ExportCounts> exportServerRows(postgres::Connection& server, const ExportFilter& filter,
                                             ExportOrder order, ExportWriter& writer, const ExportProgress& progress) {
  postgres::ReadTransaction transaction(server);
  postgres::Parameters parameters;
  if (filter.underKey) {
    parameters.bytes(*filter.underKey);
  } else {
    parameters.null();
  }
  for (const auto& least : {filter.minTotal, filter.minToday}) {
    if (least) {
      parameters.integer(*least);
    } else {
      parameters.null();
    }
  }
  std::string sql(kSelectRows);
  sql += exportOrderClause(order);
  server.execute(kWholeResultPlan);
  (void)server.query(sql, parameters);
  ServerRowSource source(server);
  return writeExportRows(source, filter, writer, progress);
}

}  // namespace quorvane::library
