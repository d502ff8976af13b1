#include "library/keyword_store.h"

#include <sqlite3.h>

#include <chrono>

#include "library/clock.h"
#include "library/filing.h"
#include "library/library_file.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

// How long what the run recorded and reached waits to be filed at most: a
// run that only reuses recorded answers still files as it goes, and another
// run soon sees what this one fetched.
constexpr auto kLongestWait = std::chrono::milliseconds{200};
// So many pending answers wake the filing sooner. Filing many at once is
// what makes it cheap: their keywords share the pages of the key index, and
// one commit writes them all. The miner's commits wait while a filing runs,
// so a filing must not grow long either.
constexpr int kAnswersPerFiling = 64;
// So many reached keywords go to the filing thread at once.
constexpr std::size_t kSeenBatch = 256;
// The log's size, in pages, at which the filing thread moves it into the
// file (SQLite's own default). Neither connection does it inside a commit:
// the copy ends with two syncs, milliseconds each on a busy disk, and the
// miner would wait for them between two requests.
constexpr int kCheckpointPages = 1'000;

constexpr std::string_view kKeywordOfKey = "SELECT id, fetched_at FROM keyword WHERE key = ?1";
constexpr std::string_view kAnswerWords =
    "SELECT keyword.shown FROM answer JOIN keyword ON keyword.id = answer.child "
    "WHERE answer.parent = ?1 ORDER BY answer.position";
constexpr std::string_view kVolumesOfDay =
    "SELECT volume.today, volume.total FROM keyword JOIN volume ON volume.keyword = keyword.id "
    "WHERE keyword.key = ?1 AND volume.day = ?2";
constexpr std::string_view kInsertPendingAnswer =
    "INSERT INTO pending_answer (keyword, fetched_at, words) VALUES (?1, ?2, ?3)";
constexpr std::string_view kInsertPendingVolumes =
    "INSERT INTO pending_volume (keyword, fetched_at, day, today, total) VALUES (?1, ?2, ?3, ?4, ?5)";

int noteLogSize(void* pages, sqlite3* /*handle*/, const char* /*schema*/, int logPages) {
  *static_cast<int*>(pages) = logPages;
  return SQLITE_OK;
}

}  // namespace

KeywordStore::KeywordStore(Database& database)
    : m_database(database), m_keywordOfKey(database, kKeywordOfKey), m_answerWords(database, kAnswerWords),
      m_volumesOfDay(database, kVolumesOfDay), m_insertPendingAnswer(database, kInsertPendingAnswer),
      m_insertPendingVolumes(database, kInsertPendingVolumes),
      // BEGIN IMMEDIATE: the write lock is taken at the start (waiting out
      // another writer up to the busy time-out), so a transaction never fails
      // half-way for a lock.
      m_begin(database, "BEGIN IMMEDIATE"), m_commit(database, "COMMIT") {
  Database filing = openAnotherConnection(database);
  sqlite3_wal_autocheckpoint(m_database.handle(), 0);
  m_thread = std::thread(&KeywordStore::fileInBackground, this, std::move(filing));
}

KeywordStore::~KeywordStore() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
  sqlite3_wal_autocheckpoint(m_database.handle(), kCheckpointPages);
}

// The filing thread makes the keys: the miner only hands the words over.
void KeywordStore::see(std::string_view shown) {
  m_reached.emplace_back(shown);
  if (m_reached.size() >= kSeenBatch) handOverReached();
}

void KeywordStore::handOverReached() {
  if (m_reached.empty()) return;
  const std::lock_guard lock(m_mutex);
  if (m_seen.empty()) {
    m_seen.swap(m_reached);
  } else {
    m_seen.insert(m_seen.end(), std::make_move_iterator(m_reached.begin()), std::make_move_iterator(m_reached.end()));
    m_reached.clear();
  }
}

std::optional<std::vector<std::string>> KeywordStore::recordedWords(std::string_view shown,
                                                                    std::int64_t fetchedAfter) {
  m_keywordOfKey.bind(1, text::normaliseKeyword(shown));
  const bool fresh =
      m_keywordOfKey.step() && !m_keywordOfKey.columnIsNull(1) && m_keywordOfKey.columnInteger(1) > fetchedAfter;
  const std::int64_t id = fresh ? m_keywordOfKey.columnInteger(0) : 0;
  m_keywordOfKey.reset();
  if (!fresh) return std::nullopt;
  std::vector<std::string> words;
  m_answerWords.bind(1, id);
  while (m_answerWords.step()) words.emplace_back(m_answerWords.columnText(0));
  m_answerWords.reset();
  return words;
}

void KeywordStore::recordWords(std::string_view shown, const std::vector<std::string>& words) {
  m_insertPendingAnswer.bind(1, shown).bind(2, nowSeconds()).bindBlob(3, packWords(words));
  commitPending(m_insertPendingAnswer);
}

std::optional<RecordedVolumes> KeywordStore::recordedVolumes(std::string_view shown, std::string_view day) {
  m_volumesOfDay.bind(1, text::normaliseKeyword(shown)).bind(2, day);
  std::optional<RecordedVolumes> volumes;
  if (m_volumesOfDay.step()) volumes = RecordedVolumes{m_volumesOfDay.columnInteger(0), m_volumesOfDay.columnInteger(1)};
  m_volumesOfDay.reset();
  return volumes;
}

void KeywordStore::recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes) {
  m_insertPendingVolumes.bind(1, shown).bind(2, nowSeconds()).bind(3, day).bind(4, volumes.today).bind(5, volumes.total);
  commitPending(m_insertPendingVolumes);
}

void KeywordStore::commitPending(Statement& insert) {
  throwIfFilingFailed();
  {
    const std::lock_guard write(m_writeLock);
    m_begin.run();
    try {
      insert.run();
      m_commit.run();
    } catch (...) {
      sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  if (++m_unfiled == kAnswersPerFiling) {
    m_unfiled = 0;
    handOverReached();
    wakeFiling();
  }
}

void KeywordStore::commit() {
  handOverReached();
  std::unique_lock lock(m_mutex);
  const std::uint64_t asked = ++m_wanted;
  m_fileWanted = true;
  m_wake.notify_one();
  m_filed.wait(lock, [&] { return m_done >= asked || m_filingError != nullptr; });
  if (m_filingError != nullptr) std::rethrow_exception(m_filingError);
}

void KeywordStore::wakeFiling() {
  {
    const std::lock_guard lock(m_mutex);
    m_fileWanted = true;
  }
  m_wake.notify_one();
}

void KeywordStore::throwIfFilingFailed() {
  const std::lock_guard lock(m_mutex);
  if (m_filingError != nullptr) std::rethrow_exception(m_filingError);
}

void KeywordStore::fileInBackground(Database filing) {
  // The log's size after the last commit, and how much of it the last
  // checkpoint copied: a log that a reader keeps from starting over stays
  // long, and only what was added since wants copying.
  int logPages = 0;
  int checkpointedPages = 0;
  sqlite3_wal_hook(filing.handle(), &noteLogSize, &logPages);
  std::optional<Filer> filer;
  std::vector<std::string> seen;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait_for(lock, kLongestWait, [this] { return m_fileWanted || m_stopping; });
    if (m_stopping) return;
    if (m_filingError != nullptr) continue;
    m_fileWanted = false;
    const std::uint64_t asked = m_wanted;
    seen.swap(m_seen);
    lock.unlock();
    try {
      if (!filer) filer.emplace(filing);
      fileOnce(filing, *filer, seen);
      if (logPages < checkpointedPages) checkpointedPages = 0;  // the log started over
      if (logPages >= checkpointedPages + kCheckpointPages) {
        // PASSIVE: copies what no reader still needs and never waits for a
        // writer; what it cannot copy now a later one does, or the close.
        int copied = 0;
        sqlite3_wal_checkpoint_v2(filing.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
        checkpointedPages = copied;
      }
      lock.lock();
    } catch (...) {
      lock.lock();
      m_filingError = std::current_exception();
    }
    seen.clear();
    m_done = asked;
    m_filed.notify_all();
  }
}

void KeywordStore::fileOnce(Database& filing, Filer& filer, const std::vector<std::string>& seen) {
  const std::lock_guard write(m_writeLock);
  Transaction transaction(filing);
  const std::int64_t now = nowSeconds();
  for (const std::string& shown : seen) {
    std::string key = text::normaliseKeyword(shown);
    if (!key.empty()) (void)filer.see(std::move(key), shown, now);
  }
  filer.filePending();
  transaction.commit();
}

}  // namespace quorvane::library
