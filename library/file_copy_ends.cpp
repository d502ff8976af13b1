// The ends of a library copy in a file: read through one read transaction,
// written through one write transaction with statements prepared once.

#include <system_error>

#include "library/copy_ends.h"
#include "library/library_file.h"
#include "library/sqlite.h"

namespace quorvane::library::copying {
namespace {

namespace fs = std::filesystem;

// Keywords come in id order, so a target sees them in the order the source made them.
constexpr std::string_view kSelectKeywords =
    "SELECT id, key, shown, first_seen, last_seen, fetched_at FROM keyword ORDER BY id";
// Ordered by parent and then position, so each parent's answer arrives in its own order.
constexpr std::string_view kSelectAnswers = "SELECT parent, position, child FROM answer ORDER BY parent, position";
constexpr std::string_view kSelectVolumes = "SELECT keyword, day, today, total FROM volume ORDER BY keyword, day";
constexpr std::string_view kSelectNegativeWords = "SELECT word, key FROM negative_word ORDER BY id";
constexpr std::string_view kSelectSettings = "SELECT name, value FROM setting ORDER BY name";

constexpr std::string_view kInsertKeyword =
    "INSERT INTO keyword (id, key, shown, first_seen, last_seen, fetched_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
// Widens the range seen and keeps the later fetch time. If the existing value is NULL and ?4 is
// 100, the result is coalesce(100, NULL), which is 100. If the existing value is 50 and ?4 is
// NULL, NULL > 50 is not true, so 50 stays. If both are NULL, the result stays NULL.
constexpr std::string_view kMergeKeyword =
    "UPDATE keyword SET first_seen = min(first_seen, ?2), last_seen = max(last_seen, ?3), "
    "fetched_at = CASE WHEN fetched_at IS NULL OR ?4 > fetched_at THEN coalesce(?4, fetched_at) ELSE fetched_at END "
    "WHERE id = ?1";
// Removes a parent's whole answer, so that rows inserted afterwards replace it rather than mix
// with it.
constexpr std::string_view kDeleteAnswer = "DELETE FROM answer WHERE parent = ?1";
constexpr std::string_view kInsertAnswer = "INSERT INTO answer (parent, position, child) VALUES (?1, ?2, ?3)";
// A row the table's constraints refuse is skipped, so the target keeps what it already has;
// changes() then reports 0.
constexpr std::string_view kInsertVolume =
    "INSERT OR IGNORE INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view kInsertNegativeWord = "INSERT OR IGNORE INTO negative_word (word, key) VALUES (?1, ?2)";
constexpr std::string_view kInsertSetting = "INSERT OR IGNORE INTO setting (name, value) VALUES (?1, ?2)";

// Steps the statement to its end, handing its rows over in batches.
template <typename Row, typename Read>
void inBatches(Statement& statement, const OnBatch<Row>& onBatch, Read read) {
  // One buffer serves every batch; clear() keeps its capacity.
  std::vector<Row> rows;
  rows.reserve(kBatchRows);
  while (statement.step()) {
    rows.push_back(read(statement));
    if (rows.size() == kBatchRows) {
      onBatch(rows);
      rows.clear();
    }
  }
  // Hands over the last, partial batch; a statement with no rows calls onBatch not at all.
  if (!rows.empty()) onBatch(rows);
}

class FileSource final : public Source {
 public:
  // m_reading is made after m_database (member order) and lasts as long as the source, so every
  // query reads one snapshot.
  explicit FileSource(const fs::path& file)
      : m_database(openLibrary(file, OpenMode::ReadOnly, "copy")), m_reading(m_database) {
    // A format-1 file read as it is has neither table.
    m_hasFormat2Tables =
        m_database.queryInteger("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'negative_word'") > 0;
  }

  std::int64_t keywordCount() override { return m_database.queryInteger("SELECT count(*) FROM keyword"); }

  void keywords(const OnBatch<KeywordRow>& onBatch) override {
    Statement select = m_database.prepare(kSelectKeywords);
    inBatches<KeywordRow>(select, onBatch, [](const Statement& row) {
      KeywordRow keyword{row.columnInteger(0), std::string(row.columnText(1)), std::string(row.columnText(2)),
                         row.columnInteger(3), row.columnInteger(4), std::nullopt};
      // A NULL fetch time stays nullopt.
      if (!row.columnIsNull(5)) keyword.fetchedAt = row.columnInteger(5);
      return keyword;
    });
  }

  void answers(const OnBatch<AnswerRow>& onBatch) override {
    Statement select = m_database.prepare(kSelectAnswers);
    inBatches<AnswerRow>(select, onBatch, [](const Statement& row) {
      return AnswerRow{row.columnInteger(0), row.columnInteger(1), row.columnInteger(2)};
    });
  }

  void volumes(const OnBatch<VolumeRow>& onBatch) override {
    Statement select = m_database.prepare(kSelectVolumes);
    inBatches<VolumeRow>(select, onBatch, [](const Statement& row) {
      return VolumeRow{row.columnInteger(0), std::string(row.columnText(1)), row.columnInteger(2),
                       row.columnInteger(3)};
    });
  }

  std::vector<NegativeWordRow> negativeWords() override {
    std::vector<NegativeWordRow> words;
    // A format-1 file yields no negative words and, below, no settings.
    if (!m_hasFormat2Tables) return words;
    Statement select = m_database.prepare(kSelectNegativeWords);
    while (select.step()) words.push_back({std::string(select.columnText(0)), std::string(select.columnText(1))});
    return words;
  }

  std::vector<SettingRow> settings() override {
    std::vector<SettingRow> settings;
    if (!m_hasFormat2Tables) return settings;
    Statement select = m_database.prepare(kSelectSettings);
    while (select.step()) settings.push_back({std::string(select.columnText(0)), std::string(select.columnText(1))});
    return settings;
  }

 private:
  Database m_database;
  ReadTransaction m_reading;
  bool m_hasFormat2Tables = false;
};

// A file the copy makes (or fills, when it was empty) goes back to what it
// was unless the copy is kept: destroyed after the connection is closed.
class MadeFile {
 public:
  // Looks at the file before the connection opens it, which is why m_madeFile is the target's
  // first member.
  explicit MadeFile(const fs::path& file) : m_file(file) {
    std::error_code error;
    const bool exists = fs::exists(file, error);
    m_made = !exists;
    // A non-empty file that was already there is never removed or emptied.
    m_wasEmpty = exists && fs::is_regular_file(file, error) && fs::file_size(file, error) == 0;
  }
  ~MadeFile() {
    if (m_kept || (!m_made && !m_wasEmpty)) return;
    std::error_code error;
    // The connection's side files go first; they are removed whichever way the file is put back.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      fs::path beside = m_file;
      beside += suffix;
      fs::remove(beside, error);
    }
    if (m_made) {
      fs::remove(m_file, error);
    } else {
      // A file that was empty before is emptied again rather than removed.
      fs::resize_file(m_file, 0, error);
    }
  }
  MadeFile(const MadeFile&) = delete;
  MadeFile& operator=(const MadeFile&) = delete;

  void keep() { m_kept = true; }

 private:
  fs::path m_file;
  bool m_made = false;
  bool m_wasEmpty = false;
  bool m_kept = false;
};

class FileTarget final : public Target {
 public:
  // Members are destroyed in reverse order: statements, then the transaction, then the connection,
  // and m_madeFile last, once the file is closed.
  explicit FileTarget(const fs::path& file)
      : m_madeFile(file),
        m_database(openLibrary(file, OpenMode::CreateIfMissing, "copy into")),
        m_writing(m_database),
        m_insertKeyword(m_database.prepare(kInsertKeyword)),
        m_mergeKeyword(m_database.prepare(kMergeKeyword)),
        m_deleteAnswer(m_database.prepare(kDeleteAnswer)),
        m_insertAnswer(m_database.prepare(kInsertAnswer)),
        m_insertVolume(m_database.prepare(kInsertVolume)) {}

  std::int64_t keywordCount() override { return m_database.queryInteger("SELECT count(*) FROM keyword"); }

  std::vector<std::int64_t> newKeywordIds(std::size_t count) override {
    // The largest id is queried once, and later calls go on from the last id handed out. With a
    // largest id of 41 and a count of 3, the ids are 42, 43 and 44; an empty table starts at 1.
    if (!m_largestId) m_largestId = m_database.queryInteger("SELECT coalesce(max(id), 0) FROM keyword");
    std::vector<std::int64_t> ids(count);
    for (std::int64_t& id : ids) id = ++*m_largestId;
    return ids;
  }

  void existingKeywords(const std::function<void(std::string_view, const ExistingKeyword&)>& onKeyword) override {
    Statement select = m_database.prepare("SELECT key, id, fetched_at FROM keyword");
    while (select.step()) {
      ExistingKeyword keyword{select.columnInteger(1), std::nullopt};
      if (!select.columnIsNull(2)) keyword.fetchedAt = select.columnInteger(2);
      onKeyword(select.columnText(0), keyword);
    }
  }

  void insertKeywords(const std::vector<KeywordRow>& rows) override {
    for (const KeywordRow& row : rows) {
      // The reset readies the prepared statement for another run with new bindings.
      m_insertKeyword.reset();
      m_insertKeyword.bind(1, row.id).bind(2, row.key).bind(3, row.shown).bind(4, row.firstSeen).bind(5, row.lastSeen);
      bindMaybe(m_insertKeyword, 6, row.fetchedAt);
      m_insertKeyword.run();
    }
  }

  void mergeKeywords(const std::vector<KeywordRow>& rows) override {
    for (const KeywordRow& row : rows) {
      m_mergeKeyword.reset();
      m_mergeKeyword.bind(1, row.id).bind(2, row.firstSeen).bind(3, row.lastSeen);
      bindMaybe(m_mergeKeyword, 4, row.fetchedAt);
      m_mergeKeyword.run();
    }
  }

  void deleteAnswers(const std::vector<std::int64_t>& parents) override {
    for (const std::int64_t parent : parents) {
      m_deleteAnswer.reset();
      m_deleteAnswer.bind(1, parent);
      m_deleteAnswer.run();
    }
  }

  void insertAnswers(const std::vector<AnswerRow>& rows) override {
    for (const AnswerRow& row : rows) {
      m_insertAnswer.reset();
      m_insertAnswer.bind(1, row.parent).bind(2, row.position).bind(3, row.child);
      m_insertAnswer.run();
    }
  }

  std::int64_t insertVolumes(const std::vector<VolumeRow>& rows) override {
    std::int64_t added = 0;
    for (const VolumeRow& row : rows) {
      m_insertVolume.reset();
      m_insertVolume.bind(1, row.keyword).bind(2, row.day).bind(3, row.today).bind(4, row.total);
      m_insertVolume.run();
      // changes() is 1 for a row added and 0 for one ignored, so added counts only new rows.
      added += m_database.changes();
    }
    return added;
  }

  std::int64_t insertNegativeWords(const std::vector<NegativeWordRow>& rows) override {
    // Prepared on each call rather than kept as a member.
    Statement insert = m_database.prepare(kInsertNegativeWord);
    std::int64_t added = 0;
    for (const NegativeWordRow& row : rows) {
      insert.reset();
      insert.bind(1, row.word).bind(2, row.key);
      insert.run();
      added += m_database.changes();
    }
    return added;
  }

  std::int64_t insertSettings(const std::vector<SettingRow>& rows) override {
    Statement insert = m_database.prepare(kInsertSetting);
    std::int64_t added = 0;
    for (const SettingRow& row : rows) {
      insert.reset();
      insert.bind(1, row.name).bind(2, row.value);
      insert.run();
      added += m_database.changes();
    }
    return added;
  }

  // The file is kept only once the commit succeeds; a commit that throws leaves the target to be
  // put back when it is destroyed.
  void commit() override {
    m_writing.commit();
    m_madeFile.keep();
  }

 private:
  // An absent fetch time is bound as NULL, which kMergeKeyword's CASE keeps from replacing a known
  // one.
  static void bindMaybe(Statement& statement, int index, const std::optional<std::int64_t>& value) {
    if (value) {
      statement.bind(index, *value);
    } else {
      statement.bindNull(index);
    }
  }

  MadeFile m_madeFile;
  Database m_database;
  Transaction m_writing;
  Statement m_insertKeyword;
  Statement m_mergeKeyword;
  Statement m_deleteAnswer;
  Statement m_insertAnswer;
  Statement m_insertVolume;
  std::optional<std::int64_t> m_largestId;
};

}  // namespace

std::unique_ptr<Source> openFileSource(const fs::path& file) { return std::make_unique<FileSource>(file); }

std::unique_ptr<Target> openFileTarget(const fs::path& file) { return std::make_unique<FileTarget>(file); }

}  // namespace quorvane::library::copying
