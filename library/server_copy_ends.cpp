// The ends of a library copy on a PostgreSQL server. The source is read
// through cursors in one REPEATABLE READ transaction, a batch per round trip;
// the target is written a batch per statement, each batch passed as arrays
// and unnested on the server, all in one transaction.

#include <algorithm>
#include <string>

#include "library/copy_ends.h"
#include "library/postgres.h"
#include "library/postgres_arrays.h"
#include "library/server_library.h"

namespace quorvane::library::copying {
namespace {

using postgres::Parameters;
using postgres::Result;

constexpr const char* kSelectKeywords =
    "SELECT id, key, shown, first_seen, last_seen, fetched_at FROM quorvane.keyword ORDER BY id";
constexpr const char* kSelectAnswers =
    "SELECT parent, position::bigint, child FROM quorvane.answer ORDER BY parent, position";
constexpr const char* kSelectVolumes =
    "SELECT keyword, day, today, total FROM quorvane.volume ORDER BY keyword, day";
constexpr const char* kSelectExisting = "SELECT key, id, fetched_at FROM quorvane.keyword";

constexpr std::string_view kInsertKeywords =
    "INSERT INTO quorvane.keyword (id, key, shown, first_seen, last_seen, fetched_at) "
    "SELECT * FROM unnest($1::bigint[], $2::bytea[], $3::bytea[], $4::bigint[], $5::bigint[], $6::bigint[])";
// greatest() passes over a NULL: a fetch time beats none.
constexpr std::string_view kMergeKeywords =
    "UPDATE quorvane.keyword AS k SET first_seen = least(k.first_seen, m.first_seen), "
    "last_seen = greatest(k.last_seen, m.last_seen), fetched_at = greatest(k.fetched_at, m.fetched_at) "
    "FROM unnest($1::bigint[], $2::bigint[], $3::bigint[], $4::bigint[]) AS m (id, first_seen, last_seen, fetched_at) "
    "WHERE k.id = m.id";
constexpr std::string_view kDeleteAnswers = "DELETE FROM quorvane.answer WHERE parent = ANY ($1::bigint[])";
constexpr std::string_view kInsertAnswers =
    "INSERT INTO quorvane.answer (parent, position, child) "
    "SELECT * FROM unnest($1::bigint[], $2::integer[], $3::bigint[])";
constexpr std::string_view kInsertVolumes =
    "INSERT INTO quorvane.volume (keyword, day, today, total) "
    "SELECT * FROM unnest($1::bigint[], $2::text[], $3::bigint[], $4::bigint[]) ON CONFLICT DO NOTHING";
// Ids are drawn in the order the rows come, which is the given order.
constexpr std::string_view kInsertNegativeWords =
    "INSERT INTO quorvane.negative_word (word, key) "
    "SELECT word, key FROM unnest($1::bytea[], $2::bytea[]) WITH ORDINALITY AS w (word, key, n) ORDER BY n "
    "ON CONFLICT (key) DO NOTHING";
constexpr std::string_view kInsertSettings =
    "INSERT INTO quorvane.setting (name, value) SELECT * FROM unnest($1::bytea[], $2::bytea[]) "
    "ON CONFLICT (name) DO NOTHING";
constexpr std::string_view kDrawKeywordIds =
    "SELECT nextval(pg_get_serial_sequence('quorvane.keyword', 'id')) FROM generate_series(1, $1)";

std::optional<std::int64_t> optionalInteger(const Result& rows, int row, int column) {
  if (rows.isNull(row, column)) return std::nullopt;
  return rows.integer(row, column);
}

// Hands the rows of `select` over a batch at a time, through a cursor of
// the open transaction.
void fetchInBatches(postgres::Connection& server, const char* select,
                    const std::function<void(const Result&)>& onRows) {
  server.execute((std::string("DECLARE copy_rows NO SCROLL CURSOR FOR ") + select).c_str());
  const std::string fetch = "FETCH " + std::to_string(kBatchRows) + " FROM copy_rows";
  for (;;) {
    const Result rows = server.query(fetch);
    if (rows.rows() == 0) break;
    onRows(rows);
  }
  server.execute("CLOSE copy_rows");
}

template <typename Row, typename Read>
void readInBatches(postgres::Connection& server, const char* select, const OnBatch<Row>& onBatch, Read read) {
  std::vector<Row> batch;
  fetchInBatches(server, select, [&](const Result& rows) {
    batch.clear();
    batch.reserve(static_cast<std::size_t>(rows.rows()));
    for (int row = 0; row < rows.rows(); ++row) batch.push_back(read(rows, row));
    onBatch(batch);
  });
}

class ServerSource final : public Source {
 public:
  explicit ServerSource(const std::string& address)
      : m_library(openServerLibrary(address, OpenMode::ReadOnly, "copy")), m_reading(m_library.connection) {}

  std::int64_t keywordCount() override {
    return server().query("SELECT count(*) FROM quorvane.keyword").integer(0, 0);
  }

  void keywords(const OnBatch<KeywordRow>& onBatch) override {
    readInBatches<KeywordRow>(server(), kSelectKeywords, onBatch, [](const Result& rows, int row) {
      return KeywordRow{rows.integer(row, 0),           std::string(rows.value(row, 1)),
                        std::string(rows.value(row, 2)), rows.integer(row, 3),
                        rows.integer(row, 4),           optionalInteger(rows, row, 5)};
    });
  }

  void answers(const OnBatch<AnswerRow>& onBatch) override {
    readInBatches<AnswerRow>(server(), kSelectAnswers, onBatch, [](const Result& rows, int row) {
      return AnswerRow{rows.integer(row, 0), rows.integer(row, 1), rows.integer(row, 2)};
    });
  }

  void volumes(const OnBatch<VolumeRow>& onBatch) override {
    readInBatches<VolumeRow>(server(), kSelectVolumes, onBatch, [](const Result& rows, int row) {
      return VolumeRow{rows.integer(row, 0), std::string(rows.value(row, 1)), rows.integer(row, 2),
                       rows.integer(row, 3)};
    });
  }

  std::vector<NegativeWordRow> negativeWords() override {
    const Result rows = server().query("SELECT word, key FROM quorvane.negative_word ORDER BY id");
    std::vector<NegativeWordRow> words;
    for (int row = 0; row < rows.rows(); ++row) {
      words.push_back({std::string(rows.value(row, 0)), std::string(rows.value(row, 1))});
    }
    return words;
  }

  std::vector<SettingRow> settings() override {
    const Result rows = server().query("SELECT name, value FROM quorvane.setting ORDER BY name");
    std::vector<SettingRow> settings;
    for (int row = 0; row < rows.rows(); ++row) {
      settings.push_back({std::string(rows.value(row, 0)), std::string(rows.value(row, 1))});
    }
    return settings;
  }

 private:
  postgres::Connection& server() { return m_library.connection; }

  ServerLibrary m_library;
  postgres::ReadTransaction m_reading;
};

class ServerTarget final : public Target {
 public:
  explicit ServerTarget(const std::string& address) {
    // Made (or checked) on a connection of its own, which commits a new
    // library at once; a copy that then fails takes it away again.
    const Before before = lookBefore(address);
    m_made = !before.library;
    m_schemaMadeHere = !before.schema;
    m_library = openServerLibrary(address, OpenMode::CreateIfMissing, "copy into");
    m_writing.emplace(server());
    // Miners may not add or change keywords while the copy gives out ids.
    server().execute("LOCK TABLE quorvane.keyword IN SHARE ROW EXCLUSIVE MODE");
  }

  ~ServerTarget() override {
    if (m_committed) return;
    m_writing.reset();
    if (m_made) unmake();
  }

  std::int64_t keywordCount() override {
    return server().query("SELECT count(*) FROM quorvane.keyword").integer(0, 0);
  }

  // Into an empty library whose tables this role owns, the keys, indexes
  // and references of the large tables are made after their rows are in:
  // an index built from sorted rows, and a reference checked by one join, is
  // several times faster than both row by row. Put back before the commit,
  // as they were; until then the tables are the copy's alone.
  void fillingEmpty() override {
    const Result owned = server().query(
        "SELECT bool_and(pg_catalog.pg_has_role(c.relowner, 'USAGE')) FROM pg_catalog.pg_class c WHERE c.oid IN "
        "('quorvane.keyword'::regclass, 'quorvane.answer'::regclass, 'quorvane.volume'::regclass)");
    if (!owned.boolean(0, 0)) return;
    // References first, so that the keys they need can go next.
    const Result constraints = server().query(
        "SELECT c.conrelid::regclass::text, quote_ident(c.conname), pg_catalog.pg_get_constraintdef(c.oid) "
        "FROM pg_catalog.pg_constraint c WHERE c.conrelid IN "
        "('quorvane.keyword'::regclass, 'quorvane.answer'::regclass, 'quorvane.volume'::regclass) "
        "AND c.contype IN ('f', 'p', 'u') ORDER BY c.contype <> 'f', c.conname");
    const Result indexes = server().query(
        "SELECT i.indexrelid::regclass::text, pg_catalog.pg_get_indexdef(i.indexrelid) FROM pg_catalog.pg_index i "
        "WHERE i.indrelid IN ('quorvane.keyword'::regclass, 'quorvane.answer'::regclass, 'quorvane.volume'::regclass) "
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c WHERE c.conindid = i.indexrelid "
        "AND c.conrelid = i.indrelid)");
    std::vector<std::string> remake;
    for (int row = 0; row < indexes.rows(); ++row) {
      server().execute(("DROP INDEX " + std::string(indexes.value(row, 0))).c_str());
      remake.emplace_back(indexes.value(row, 1));
    }
    for (int row = 0; row < constraints.rows(); ++row) {
      const std::string table(constraints.value(row, 0));
      server().execute(("ALTER TABLE " + table + " DROP CONSTRAINT " + std::string(constraints.value(row, 1))).c_str());
      m_remake.push_back("ALTER TABLE " + table + " ADD CONSTRAINT " + std::string(constraints.value(row, 1)) + " " +
                         std::string(constraints.value(row, 2)));
    }
    // Keys before the references that need them.
    std::reverse(m_remake.begin(), m_remake.end());
    m_remake.insert(m_remake.end(), remake.begin(), remake.end());
  }

  // Drawn from the keyword's identity, as a miner's are: that needs no more
  // than the miners' right to it.
  std::vector<std::int64_t> newKeywordIds(std::size_t count) override {
    const Result drawn = server().query(kDrawKeywordIds, Parameters().integer(static_cast<std::int64_t>(count)));
    std::vector<std::int64_t> ids;
    ids.reserve(count);
    for (int row = 0; row < drawn.rows(); ++row) ids.push_back(drawn.integer(row, 0));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void existingKeywords(const std::function<void(std::string_view, const ExistingKeyword&)>& onKeyword) override {
    fetchInBatches(server(), kSelectExisting, [&](const Result& rows) {
      for (int row = 0; row < rows.rows(); ++row) {
        onKeyword(rows.value(row, 0), ExistingKeyword{rows.integer(row, 1), optionalInteger(rows, row, 2)});
      }
    });
  }

  void insertKeywords(const std::vector<KeywordRow>& rows) override {
    using postgres::bigintArray;
    using postgres::byteaArray;
    using Row = KeywordRow;
    (void)server().query(
        kInsertKeywords,
        Parameters()
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.id; }))
            .text(byteaArray(rows, [](const Row& row) -> std::string_view { return row.key; }))
            .text(byteaArray(rows, [](const Row& row) -> std::string_view { return row.shown; }))
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.firstSeen; }))
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.lastSeen; }))
            .text(bigintArray(rows, [](const Row& row) { return row.fetchedAt; })));
  }

  void mergeKeywords(const std::vector<KeywordRow>& rows) override {
    using postgres::bigintArray;
    using Row = KeywordRow;
    (void)server().query(
        kMergeKeywords,
        Parameters()
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.id; }))
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.firstSeen; }))
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.lastSeen; }))
            .text(bigintArray(rows, [](const Row& row) { return row.fetchedAt; })));
  }

  void deleteAnswers(const std::vector<std::int64_t>& parents) override {
    (void)server().query(
        kDeleteAnswers,
        Parameters().text(postgres::bigintArray(parents, [](std::int64_t id) -> std::optional<std::int64_t> { return id; })));
  }

  void insertAnswers(const std::vector<AnswerRow>& rows) override {
    using postgres::bigintArray;
    using Row = AnswerRow;
    (void)server().query(
        kInsertAnswers,
        Parameters()
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.parent; }))
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.position; }))
            .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.child; })));
  }

  std::int64_t insertVolumes(const std::vector<VolumeRow>& rows) override {
    using postgres::bigintArray;
    using Row = VolumeRow;
    return server()
        .query(kInsertVolumes,
               Parameters()
                   .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.keyword; }))
                   .text(postgres::textArray(rows, [](const Row& row) -> std::string_view { return row.day; }))
                   .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.today; }))
                   .text(bigintArray(rows, [](const Row& row) -> std::optional<std::int64_t> { return row.total; })))
        .changes();
  }

  std::int64_t insertNegativeWords(const std::vector<NegativeWordRow>& rows) override {
    if (rows.empty()) return 0;
    using postgres::byteaArray;
    using Row = NegativeWordRow;
    return server()
        .query(kInsertNegativeWords,
               Parameters()
                   .text(byteaArray(rows, [](const Row& row) -> std::string_view { return row.word; }))
                   .text(byteaArray(rows, [](const Row& row) -> std::string_view { return row.key; })))
        .changes();
  }

  std::int64_t insertSettings(const std::vector<SettingRow>& rows) override {
    if (rows.empty()) return 0;
    using postgres::byteaArray;
    using Row = SettingRow;
    return server()
        .query(kInsertSettings,
               Parameters()
                   .text(byteaArray(rows, [](const Row& row) -> std::string_view { return row.name; }))
                   .text(byteaArray(rows, [](const Row& row) -> std::string_view { return row.value; })))
        .changes();
  }

  void commit() override {
    for (const std::string& statement : m_remake) server().execute(statement.c_str());
    m_writing->commit();
    m_committed = true;
  }

 private:
  postgres::Connection& server() { return m_library.connection; }

  struct Before {
    bool schema = false;   // the schema "quorvane"
    bool library = false;  // a library in it
  };

  // What the database holds before the copy.
  static Before lookBefore(const std::string& address) {
    postgres::Connection server(address, "copy into");
    const Result found = server.query(
        "SELECT to_regnamespace('quorvane') IS NOT NULL, to_regclass('quorvane.library') IS NOT NULL");
    return {found.boolean(0, 0), found.boolean(0, 1)};
  }

  // Takes away the library this copy made, unless someone has put something
  // in it meanwhile; the schema goes too where the copy made it. A failure
  // here leaves an empty library, which a next copy fills as well.
  void unmake() noexcept {
    try {
      postgres::Transaction transaction(server());
      server().execute("LOCK TABLE quorvane.library, quorvane.keyword, quorvane.negative_word, quorvane.setting "
                       "IN ACCESS EXCLUSIVE MODE");
      const Result held = server().query(
          "SELECT (SELECT count(*) FROM quorvane.keyword) + (SELECT count(*) FROM quorvane.negative_word) "
          "+ (SELECT count(*) FROM quorvane.setting)");
      if (held.integer(0, 0) != 0) return;
      // Tables the copy made, whatever this format holds, and the schema when
      // nothing else is in it: a schema that someone made empty for
      // Quorvane stays.
      const Result tables = server().query(
          "SELECT string_agg(format('%I.%I', n.nspname, c.relname), ', ') "
          "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
          "WHERE n.nspname = 'quorvane' AND c.relkind IN ('r', 'p')");
      if (tables.isNull(0, 0)) return;
      server().execute(("DROP TABLE " + std::string(tables.value(0, 0)) + " CASCADE").c_str());
      if (m_schemaMadeHere) server().execute("DROP SCHEMA quorvane");
      transaction.commit();
    } catch (const std::exception&) {
    }
  }

  ServerLibrary m_library;
  std::optional<postgres::Transaction> m_writing;
  std::vector<std::string> m_remake;  // what fillingEmpty() took away, to be made again
  bool m_made = false;
  bool m_schemaMadeHere = false;
  bool m_committed = false;
};

}  // namespace

std::unique_ptr<Source> openServerSource(const std::string& address) {
  return std::make_unique<ServerSource>(address);
}

std::unique_ptr<Target> openServerTarget(const std::string& address) {
  return std::make_unique<ServerTarget>(address);
}

}  // namespace quorvane::library::copying
