#include "library/file_keyword_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "library/clock.h"
#include "library/library_file.h"
#include "library/negative_words.h"
#include "text/keyword_key.h"

namespace quorvane::library {
namespace {

// How often the filing runs. Filing many answers at once is what makes it
// cheap: their keywords share the pages of the key index, and one commit
// writes them all; a miner without pauses fetches some hundreds meanwhile.
// Another run sees what this one fetched after that long at most.
constexpr auto kFilingInterval = std::chrono::milliseconds{200};
// How long the look-ups share one read transaction: each look-up in a
// transaction of its own would cost the miner several system calls for the
// write-ahead log's locks, more than the look-up itself. What other runs
// filed meanwhile is seen when the next one begins.
constexpr auto kLongestRead = std::chrono::milliseconds{200};
// So many reached keywords go to the filing thread at once.
constexpr std::size_t kReachedBatch = 256;
// A fetch log this long is filed and begun again, so that a long run's log,
// and the work of filing it after a kill, stay small.
constexpr std::uint64_t kLongestLog = 16u << 20;
// The write-ahead log's size, in pages, at which the filing thread moves it
// into the file (SQLite's own default). No connection does it inside a commit: the
// copy ends with two syncs, milliseconds each on a busy disk.
constexpr int kCheckpointPages = 1'000;

constexpr std::string_view kKeywordOfKey = "SELECT id, fetched_at FROM keyword WHERE key = ?1";
constexpr std::string_view kAnswerWords =
    "SELECT keyword.shown FROM answer JOIN keyword ON keyword.id = answer.child "
    "WHERE answer.parent = ?1 ORDER BY answer.position";
constexpr std::string_view kVolumesOfDay =
    "SELECT volume.today, volume.total FROM keyword JOIN volume ON volume.keyword = keyword.id "
    "WHERE keyword.key = ?1 AND volume.day = ?2";

// Taken when nobody holds it, its lease lapsed, or it is this run's.
constexpr std::string_view kClaim =
    "INSERT INTO claim (key, request, miner, until) VALUES (?1, ?2, ?3, ?4 + ?5) "
    "ON CONFLICT (key, request) DO UPDATE SET miner = excluded.miner, until = excluded.until "
    "WHERE claim.until < ?4 OR claim.miner = excluded.miner";
constexpr std::string_view kRelease = "DELETE FROM claim WHERE key = ?1 AND request = ?2 AND miner = ?3";
constexpr std::string_view kRenew = "UPDATE claim SET until = ?2 + ?3 WHERE miner = ?1";

// Leases run on the system's clock, never on the one tests set: a claim
// must lapse as time passes, whatever day a test pretends it is.
std::int64_t systemSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

int noteLogSize(void* pages, sqlite3* /*handle*/, const char* /*schema*/, int logPages) {
  *static_cast<int*>(pages) = logPages;
  return SQLITE_OK;
}

std::filesystem::path pathOf(const Database& database) {
  const std::string& name = database.file();
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

FileKeywordStore::FileKeywordStore(Database& database, std::chrono::seconds lease)
    : m_database(database), m_keywordOfKey(database, kKeywordOfKey), m_answerWords(database, kAnswerWords),
      m_volumesOfDay(database, kVolumesOfDay), m_beginRead(database, "BEGIN"),
      m_negativeVersion(database, kNegativeWordsVersionSql), m_claim(database, kClaim),
      m_release(database, kRelease), m_renew(database, kRenew), m_runName(newRunName()), m_renewal(lease),
      m_log(pathOf(database), database.file()) {
  Database filing = openAnotherConnection(database);
  // The filing makes every keyword before the answer rows that name it, so
  // checking each row against the keyword table would only cost time.
  filing.execute("PRAGMA foreign_keys = OFF");
  m_thread = std::thread(&FileKeywordStore::fileInBackground, this, std::move(filing));
}

FileKeywordStore::~FileKeywordStore() {
  endReading();
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
  // Other runs need not wait for the lease of what this one leaves.
  sqlite3_stmt* release = nullptr;
  if (sqlite3_prepare_v2(m_database.handle(), "DELETE FROM claim WHERE miner = ?1", -1, &release, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_text(release, 1, m_runName.data(), static_cast<int>(m_runName.size()), SQLITE_STATIC);
    sqlite3_step(release);
  }
  sqlite3_finalize(release);
}

Claim FileKeywordStore::claim(Request request, std::string_view shown, std::string_view day) {
  keepClaims();
  const std::string key = text::normaliseKeyword(shown);
  if (key.empty()) return Claim::ThisRun;
  endReading();
  m_claim.bind(1, key)
      .bind(2, requestName(request, day))
      .bind(3, m_runName)
      .bind(4, systemSeconds())
      .bind(5, static_cast<std::int64_t>(m_renewal.lease().count()))
      .run();
  return m_database.changes() == 1 ? Claim::ThisRun : Claim::AnotherRun;
}

void FileKeywordStore::release(Request request, std::string_view shown, std::string_view day) {
  endReading();
  m_release.bind(1, text::normaliseKeyword(shown)).bind(2, requestName(request, day)).bind(3, m_runName).run();
}

void FileKeywordStore::keepClaims() {
  if (!m_renewal.due()) return;
  endReading();
  m_renew.bind(1, m_runName).bind(2, systemSeconds()).bind(3, static_cast<std::int64_t>(m_renewal.lease().count()))
      .run();
}

// The filing thread makes the keys: the miner only hands the words over.
void FileKeywordStore::see(std::string_view shown) {
  m_reached.emplace_back(shown);
  if (m_reached.size() >= kReachedBatch) handOverReached();
}

void FileKeywordStore::handOverReached() {
  if (m_reached.empty()) return;
  const std::lock_guard lock(m_mutex);
  if (m_toSee.empty()) {
    m_toSee.swap(m_reached);
  } else {
    m_toSee.insert(m_toSee.end(), std::make_move_iterator(m_reached.begin()),
                   std::make_move_iterator(m_reached.end()));
    m_reached.clear();
  }
}

void FileKeywordStore::beginReading() {
  const auto now = std::chrono::steady_clock::now();
  if (m_reading && now - m_readingSince > kLongestRead) endReading();
  if (m_reading) return;
  m_beginRead.run();
  m_reading = true;
  m_readingSince = now;
}

void FileKeywordStore::endReading() noexcept {
  if (!m_reading) return;
  m_reading = false;
  sqlite3_exec(m_database.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

std::optional<std::vector<std::string>> FileKeywordStore::recordedWords(std::string_view shown,
                                                                    std::int64_t fetchedAfter) {
  beginReading();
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

const text::NegativeWords& FileKeywordStore::negativeWords() {
  beginReading();
  const bool stepped = m_negativeVersion.step();
  const std::int64_t version = stepped ? m_negativeVersion.columnInteger(0) : 0;
  m_negativeVersion.reset();
  if (version != m_negativeSeen) {
    m_negative = storedNegativeWordMatcher(m_database);
    m_negativeSeen = version;
  }
  return m_negative;
}

void FileKeywordStore::recordWords(std::string_view shown, std::vector<std::string> words) {
  record(FetchedAnswer{std::string(shown), nowSeconds(), std::move(words)});
}

std::string FileKeywordStore::today() { return localDay(); }

std::optional<RecordedVolumes> FileKeywordStore::recordedVolumes(std::string_view shown, std::string_view day) {
  beginReading();
  m_volumesOfDay.bind(1, text::normaliseKeyword(shown)).bind(2, day);
  std::optional<RecordedVolumes> volumes;
  if (m_volumesOfDay.step()) {
    volumes = RecordedVolumes{m_volumesOfDay.columnInteger(0), m_volumesOfDay.columnInteger(1)};
  }
  m_volumesOfDay.reset();
  return volumes;
}

void FileKeywordStore::recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes) {
  record(FetchedVolumes{std::string(shown), nowSeconds(), std::string(day), volumes.today, volumes.total});
}

void FileKeywordStore::record(Fetched&& fetched) {
  throwIfFilingFailed();
  m_log.append(fetched);
  {
    const std::lock_guard lock(m_mutex);
    m_toFile.push_back(std::move(fetched));
  }
  if (m_log.size() > kLongestLog) commit();
}

void FileKeywordStore::commit() {
  endReading();
  handOverReached();
  {
    std::unique_lock lock(m_mutex);
    const std::uint64_t asked = ++m_wanted;
    m_fileWanted = true;
    m_wake.notify_one();
    m_filed.wait(lock, [&] { return m_done >= asked || m_filingError != nullptr; });
    if (m_filingError != nullptr) std::rethrow_exception(m_filingError);
  }
  // Everything the log holds is in the library now.
  m_log.remove();
}

void FileKeywordStore::throwIfFilingFailed() {
  const std::lock_guard lock(m_mutex);
  if (m_filingError != nullptr) std::rethrow_exception(m_filingError);
}

void FileKeywordStore::fileInBackground(Database filing) {
  // The write-ahead log's size after the last commit, and how much of it the
  // last checkpoint copied: a log that a reader keeps from starting over
  // stays long, and only what was added since wants copying.
  int logPages = 0;
  int checkpointedPages = 0;
  sqlite3_wal_hook(filing.handle(), &noteLogSize, &logPages);
  std::optional<Filer> filer;
  std::vector<Fetched> fetched;
  std::vector<std::string> reached;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait_for(lock, kFilingInterval, [this] { return m_fileWanted || m_stopping; });
    if (m_stopping) return;
    if (m_filingError != nullptr) continue;
    m_fileWanted = false;
    const std::uint64_t asked = m_wanted;
    fetched.swap(m_toFile);
    reached.swap(m_toSee);
    lock.unlock();
    try {
      if (!filer) filer.emplace(filing);
      if (!fetched.empty() || !reached.empty()) fileOnce(filing, *filer, fetched, reached);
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
    fetched.clear();
    reached.clear();
    m_done = asked;
    m_filed.notify_all();
  }
}

void FileKeywordStore::fileOnce(Database& filing, Filer& filer, const std::vector<Fetched>& fetched,
                            const std::vector<std::string>& reached) {
  Transaction transaction(filing);
  // Reached keywords first: a run reaches an answer's words right after it
  // fetched the answer, so ids then follow the order the run met keywords.
  const std::int64_t now = nowSeconds();
  for (const std::string& shown : reached) {
    std::string key = text::normaliseKeyword(shown);
    if (!key.empty()) (void)filer.see(std::move(key), shown, now);
  }
  for (const Fetched& record : fetched) filer.file(record);
  transaction.commit();
}

}  // namespace quorvane::library
