#include "library_window/keyword_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "library/exchange/export_rows.h"
#include "library/exchange/local_time.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "library_window/row_index.h"
#include "library_window/library_access.h"

namespace quorvane::library_window {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// While the index is read, what is read so far is shown this often, so that
// the first rows appear at once and the counts grow.
constexpr auto kLoadingPublish = std::chrono::milliseconds{400};
constexpr std::size_t kLoadChunk = 16'384;
// The row cache holds about this many rows; more are read again when drawn.
constexpr std::size_t kCacheRows = 4'096;
// A thousand rows is already more than any screen shows.
constexpr std::uint64_t kLongestPrepare = 1'000;

// One keyword's row as the window shows it, by id: its latest figures are
// those of its greatest day.
constexpr std::string_view kSelectShown = R"sql(
SELECT k.shown, k.first_seen, v.day, v.today, v.total
FROM keyword AS k
LEFT JOIN volume AS v ON v.keyword = k.id AND v.day = (SELECT max(day) FROM volume WHERE keyword = k.id)
WHERE k.id = ?1
)sql";

struct Result {
  std::vector<std::int64_t> ids;
  RowCounts counts;
};

}  // namespace

class KeywordRows::Worker {
 public:
  Worker(fs::path file, std::function<void()> notify) : m_file(std::move(file)), m_notify(std::move(notify)) {
    m_thread = std::thread(&Worker::run, this);
  }

  ~Worker() {
    {
      const std::lock_guard lock(m_mutex);
      m_stopping = true;
      // A long read (the first load of a big library) ends at once.
      if (m_readingHandle != nullptr) sqlite3_interrupt(m_readingHandle);
    }
    m_generation.fetch_add(1);
    m_wake.notify_one();
    m_thread.join();
  }

  // The window's side.
  RowFilter filter;
  RowOrder order;
  std::shared_ptr<const Result> current = std::make_shared<Result>(Result{{}, RowCounts{0, 0, 0, true}});
  std::unordered_map<std::int64_t, ShownRow> cache;
  std::optional<library::Database> cacheDatabase;
  std::optional<library::Statement> shownById;
  std::optional<library::ParentLookup> parents;

  void want(const RowFilter& newFilter, const RowOrder& newOrder) {
    {
      const std::lock_guard lock(m_mutex);
      m_wantedFilter = newFilter;
      m_wantedOrder = newOrder;
      // A result for an older wish is never taken after this one: the first
      // result the window takes is in the order and filter it asked for.
      m_ready.reset();
    }
    // Whatever runs for the older wish stops at its next step.
    m_generation.fetch_add(1);
    m_wake.notify_one();
  }

  void wantRefresh() {
    {
      const std::lock_guard lock(m_mutex);
      m_refreshWanted = true;
    }
    m_wake.notify_one();
  }

  std::shared_ptr<const Result> takeReady() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_ready, nullptr);
  }

  [[nodiscard]] const fs::path& file() const { return m_file; }

  // The connection for the rows on screen, once the table's thread made it.
  std::optional<library::Database> takeWindowConnection() {
    const std::lock_guard lock(m_mutex);
    if (!m_windowConnection) return std::nullopt;
    std::optional<library::Database> connection(std::move(*m_windowConnection));
    m_windowConnection.reset();
    return connection;
  }

 private:
  void run() {
    try {
      library::Database database = library::openLibrary(m_file, library::OpenMode::ReadOnly, "read");
      {
        // The window's own connection for the rows on screen, made here so
        // that the window never waits for the opening checks.
        library::Database forWindow = library::openAnotherConnection(database);
        const std::lock_guard lock(m_mutex);
        m_windowConnection = std::move(forWindow);
      }
      // The handle is forgotten before the connection closes, so that the
      // destructor never interrupts a closed one.
      struct ForgetHandle {
        Worker& worker;
        ~ForgetHandle() { worker.setReadingHandle(nullptr); }
      } forget{*this};
      setReadingHandle(database.handle());
      LibraryReader reader(database);
      m_reader = &reader;
      load(reader);
      serve(reader);
      m_reader = nullptr;
    } catch (const library::LibraryError&) {
      // The file went away or broke under the table, or the table is being
      // closed: what is shown stays; loading ends.
      m_reader = nullptr;
      publishFinal();
    } catch (...) {
      // Out of memory, or anything else that escaped: the same, rather than
      // the end of the program.
      m_reader = nullptr;
      publishFinal();
    }
  }

  void setReadingHandle(sqlite3* handle) {
    const std::lock_guard lock(m_mutex);
    m_readingHandle = handle;
  }

  bool stopping() {
    const std::lock_guard lock(m_mutex);
    return m_stopping;
  }

  std::pair<RowFilter, RowOrder> wanted(std::uint64_t& generation) {
    const std::lock_guard lock(m_mutex);
    generation = m_generation.load();
    return {m_wantedFilter, m_wantedOrder};
  }

  void load(LibraryReader& reader) {
    m_index.setNegativeWords(reader.negativeWords());
    m_negativeVersion = reader.negativeWordsVersion();
    // The first rows are shown as soon as they are read.
    Clock::time_point lastPublish{};
    bool more = true;
    reader.beginLoad(m_index);
    while (more) {
      more = reader.loadSome(m_index, kLoadChunk);
      if (stopping()) return;
      if (more && Clock::now() - lastPublish >= kLoadingPublish) {
        computeAndPublish(true);
        lastPublish = Clock::now();
      }
    }
    reader.endLoad();
    computeAndPublish(false);
  }

  void serve(LibraryReader& reader) {
    for (;;) {
      bool refresh = false;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] {
          return m_stopping || m_refreshWanted || m_generation.load() != m_computedGeneration;
        });
        if (m_stopping) return;
        refresh = std::exchange(m_refreshWanted, false);
      }
      if (refresh) {
        const std::int64_t version = reader.negativeWordsVersion();
        if (version != m_negativeVersion) {
          m_negativeVersion = version;
          m_index.setNegativeWords(reader.negativeWords());
        }
        reader.beginLoad(m_index);
        while (reader.loadSome(m_index, kLoadChunk)) {
          if (stopping()) return;
        }
        reader.endLoad();
        reader.updateRecentFigures(m_index);
      }
      computeAndPublish(false);
    }
  }

  // Filters and orders for the newest wish; a newer one abandons it.
  void computeAndPublish(bool loading) {
    std::uint64_t generation = 0;
    const auto [wantedFilter, wantedOrder] = wanted(generation);
    const auto abandoned = [this, generation] { return m_generation.load() != generation; };
    if (wantedFilter.group) m_groups.useFiles(m_reader->setting("roots.words"), m_reader->setting("roots.stop"));
    if (wantedOrder.column == Column::Parent && !m_index.parentsKnown() && !loading &&
        !m_reader->loadParents(m_index, abandoned)) {
      return;
    }
    std::vector<std::int64_t> ids;
    if (!m_index.compute(wantedFilter, wantedOrder, abandoned, m_groups, ids)) return;
    auto result = std::make_shared<Result>();
    result->ids = std::move(ids);
    result->counts.hidden = m_index.hiddenCount();
    result->counts.inLibrary = m_index.size() - m_index.hiddenCount();
    result->counts.shown = result->ids.size();
    result->counts.loading = loading;
    {
      const std::lock_guard lock(m_mutex);
      // A wish that came meanwhile is computed next: the window never sees
      // a result older than what it asked for last.
      if (m_generation.load() != generation) return;
      if (!loading) m_computedGeneration = generation;
      m_ready = std::move(result);
    }
    if (m_notify) m_notify();
  }

  // Loading ended early: the rows read so far, as they are.
  void publishFinal() {
    std::uint64_t generation = 0;
    (void)wanted(generation);
    auto result = std::make_shared<Result>();
    {
      const std::lock_guard lock(m_mutex);
      m_computedGeneration = generation;
      m_ready = std::move(result);
    }
    if (m_notify) m_notify();
  }

  fs::path m_file;
  std::function<void()> m_notify;
  RowIndex m_index;
  GroupCache m_groups;
  LibraryReader* m_reader = nullptr;  // while the thread reads
  std::int64_t m_negativeVersion = 0;

  std::mutex m_mutex;  // guards what follows
  std::condition_variable m_wake;
  RowFilter m_wantedFilter;
  RowOrder m_wantedOrder;
  bool m_refreshWanted = false;
  bool m_stopping = false;
  sqlite3* m_readingHandle = nullptr;
  std::shared_ptr<const Result> m_ready;
  std::optional<library::Database> m_windowConnection;
  std::uint64_t m_computedGeneration = static_cast<std::uint64_t>(-1);
  std::atomic<std::uint64_t> m_generation{0};
  std::thread m_thread;  // last: it starts once everything above is made
};

KeywordRows::KeywordRows(fs::path file, std::function<void()> notify)
    : m_worker(std::make_unique<Worker>(std::move(file), std::move(notify))) {}

KeywordRows::~KeywordRows() = default;

void KeywordRows::setFilter(RowFilter filter) {
  if (filter == m_worker->filter) return;
  m_worker->filter = std::move(filter);
  m_worker->want(m_worker->filter, m_worker->order);
}

void KeywordRows::setOrder(RowOrder order) {
  if (order == m_worker->order) return;
  m_worker->order = order;
  m_worker->want(m_worker->filter, m_worker->order);
}

const RowFilter& KeywordRows::filter() const { return m_worker->filter; }
const RowOrder& KeywordRows::order() const { return m_worker->order; }

void KeywordRows::refresh() { m_worker->wantRefresh(); }

bool KeywordRows::takeResult() {
  std::shared_ptr<const Result> ready = m_worker->takeReady();
  if (!ready) return false;
  m_worker->current = std::move(ready);
  // Figures and parents may have changed with the rows.
  m_worker->cache.clear();
  return true;
}

RowCounts KeywordRows::counts() const { return m_worker->current->counts; }

std::vector<std::int64_t> KeywordRows::shownIds() const { return m_worker->current->ids; }

std::optional<std::uint64_t> KeywordRows::rowOf(std::int64_t id) const {
  const std::vector<std::int64_t>& ids = m_worker->current->ids;
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return std::nullopt;
  return static_cast<std::uint64_t>(found - ids.begin());
}

namespace {

ShownRow readShownRow(library::Statement& shown, library::ParentLookup& parents, std::int64_t id) {
  ShownRow row;
  row.id = id;
  shown.reset();
  shown.bind(1, id);
  if (!shown.step()) return row;  // gone: nothing removes keywords, but a row stays drawable
  row.keyword = shown.columnText(0);
  const std::string firstSeen = library::localDateTime(shown.columnInteger(1));
  row.firstSeen = firstSeen.substr(0, 16);  // 'YYYY-MM-DD HH:MM'
  row.hasFigures = !shown.columnIsNull(2);
  if (row.hasFigures) {
    row.day = shown.columnText(2);
    row.today = shown.columnInteger(3);
    row.total = shown.columnInteger(4);
  }
  row.parent = parents.parentOf(id);
  return row;
}

}  // namespace

const ShownRow& KeywordRows::row(std::uint64_t index) {
  static const ShownRow kNoRow;
  const auto& ids = m_worker->current->ids;
  if (index >= ids.size()) return kNoRow;
  const std::int64_t id = ids[index];
  if (const auto found = m_worker->cache.find(id); found != m_worker->cache.end()) return found->second;
  prepareRows(index, index);
  if (const auto found = m_worker->cache.find(id); found != m_worker->cache.end()) return found->second;
  // Unreadable just now: an empty row with its id, read again next time.
  static thread_local ShownRow unreadable;
  unreadable = ShownRow{};
  unreadable.id = id;
  return unreadable;
}

void KeywordRows::prepareRows(std::uint64_t first, std::uint64_t last) {
  const auto& ids = m_worker->current->ids;
  if (ids.empty() || first >= ids.size() || first > last) return;
  last = std::min<std::uint64_t>({last, ids.size() - 1, first + kLongestPrepare - 1});
  auto& cache = m_worker->cache;
  if (cache.size() + (last - first + 1) > kCacheRows) cache.clear();
  try {
    if (!m_worker->cacheDatabase) {
      m_worker->cacheDatabase = m_worker->takeWindowConnection();
      if (!m_worker->cacheDatabase) return;
      m_worker->shownById.emplace(m_worker->cacheDatabase->prepare(kSelectShown));
      m_worker->parents.emplace(*m_worker->cacheDatabase);
    }
    library::Database& database = *m_worker->cacheDatabase;
    // One picture of the library for the rows drawn together.
    library::ReadTransaction reading(database);
    try {
      for (std::uint64_t i = first; i <= last; ++i) {
        const std::int64_t id = ids[i];
        if (cache.contains(id)) continue;
        cache.emplace(id, readShownRow(*m_worker->shownById, *m_worker->parents, id));
      }
    } catch (const library::LibraryError&) {
      m_worker->shownById->reset();
      throw;
    }
    m_worker->shownById->reset();
  } catch (const library::LibraryError&) {
    // The rows are drawn empty and read again when next drawn.
  }
}

}  // namespace quorvane::library_window
