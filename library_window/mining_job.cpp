#include "library_window/mining_job.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "library/file_keyword_store.h"
#include "library/library_file.h"
#include "i18n/translate.h"
#include "library_window/texts.h"
#include "mining/crawl.h"
#include "mining/fetch.h"
#include "mining/library_source.h"
#include "service/keyword_service.h"
#include "text/keyword_key.h"

namespace quorvane::library_window {
namespace {

using Clock = std::chrono::steady_clock;

// The window hears of progress at most this often.
constexpr auto kNotifyEvery = std::chrono::milliseconds{200};
// As quorvane-batch: tries after the first, the first wait before a retry,
// and how old a recorded answer may be to be taken instead of asking again.
constexpr int kRetries = 2;
constexpr std::chrono::milliseconds kBackoff{1000};
constexpr int kMaxAgeDays = 30;

}  // namespace

class MiningJob::Thread {
 public:
  Thread(std::filesystem::path library, MiningSettings settings, std::function<void()> notify)
      : m_library(std::move(library)), m_settings(std::move(settings)), m_notify(std::move(notify)),
        m_started(Clock::now()) {
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
  }

  // The thread is the last member: its stop is asked for and it is joined
  // before anything it uses goes.
  ~Thread() = default;

  void stop() { m_thread.request_stop(); }

  MiningProgress progress() const {
    const std::lock_guard lock(m_mutex);
    MiningProgress progress = m_progress;
    if (!progress.finished) progress.elapsed = Clock::now() - m_started;
    return progress;
  }

 private:
  void run(const std::stop_token& stop) {
    std::string message;
    bool stopped = false;
    bool gaveUp = false;
    try {
      stopped = mine(stop, message, gaveUp);
    } catch (const library::LibraryError& error) {
      // What was filed stays; what was fetched and not filed is in the run's
      // log, filed by the next opening of the library.
      message = error.what();
    } catch (const std::bad_alloc&) {
      message = std::string(texts::kOutOfMemory.text());
    } catch (const std::exception& error) {
      // Whatever else escaped ends the run with its word, not the program.
      message = i18n::_f("mining ended by an unexpected error: {0}", error.what());
    } catch (...) {
      message = i18n::_f("mining ended by an unexpected error: {0}", "?");
    }
    {
      const std::lock_guard lock(m_mutex);
      m_progress.finished = true;
      m_progress.stopped = stopped && !gaveUp;
      m_progress.gaveUp = gaveUp;
      m_progress.message = std::move(message);
      m_progress.elapsed = Clock::now() - m_started;
    }
    if (m_notify) m_notify();
  }

  // True when stopped, by stop() or by the fetcher giving up (`gaveUp`).
  bool mine(const std::stop_token& stop, std::string& message, bool& gaveUp) {
    std::vector<std::string> seeds;
    for (const std::string& seed : m_settings.seeds) {
      if (!text::normaliseKeyword(seed).empty()) seeds.push_back(seed);
    }
    if (seeds.empty()) {
      message = std::string(texts::kNoSeeds.text());
      return false;
    }
    if (!m_settings.host.empty() && !isServiceHost(m_settings.host)) {
      message = i18n::_f("Unusable service address: {0}", m_settings.host);
      return false;
    }
    library::Database database = library::openLibrary(m_library, library::OpenMode::ExistingOnly, "write");
    // The library's stored negative words prune the walk through the store,
    // read again when they change; the window has no words of its own.
    const text::NegativeWords negative;
    library::FileKeywordStore store(database);
    mining::FetchSettings fetchSettings;
    fetchSettings.pause = std::chrono::milliseconds{std::max(0, m_settings.pauseMs)};
    fetchSettings.retries = kRetries;
    fetchSettings.backoff = kBackoff;
    // A stop keeps the answer the walk waits for, and the window's thread
    // lives on: nothing is abandoned.
    fetchSettings.finishRequestInFlight = true;
    fetchSettings.jobs = std::clamp(m_settings.jobs, 1, mining::kMostJobs);
    fetchSettings.giveUp = m_settings.giveUp;
    fetchSettings.host = m_settings.host;
    mining::KeywordFetcher fetcher(fetchSettings, [&stop] { return stop.stop_requested(); });
    mining::LibrarySource source(fetcher, store, negative, kMaxAgeDays);

    mining::CrawlPlan plan;
    plan.seeds = std::move(seeds);
    plan.depth = std::max(0, m_settings.depth);
    plan.volumes = m_settings.volumes;
    auto lastNotify = Clock::now();
    const auto publish = [&](const mining::CrawlStatus& status) {
      {
        const std::lock_guard lock(m_mutex);
        m_progress.keywords = status.written;
        noteCounts(fetcher.counts());
        m_progress.failed = status.failures;
        m_progress.depth = status.depth;
        m_progress.leftAtDepth = status.leftAtDepth;
        if (status.depth != m_depthCounted) {
          m_depthCounted = status.depth;
          m_atDepth = status.leftAtDepth;
        }
        m_progress.atDepth = std::max(m_atDepth, status.leftAtDepth);
      }
      const auto now = Clock::now();
      if (now - lastNotify >= kNotifyEvery) {
        lastNotify = now;
        if (m_notify) m_notify();
      }
    };
    std::uint64_t written = 0;
    const std::function<void(const mining::KeywordRow&)> onRow = [&](const mining::KeywordRow& row) {
      source.recordKeyword(row.keyword);
      const std::lock_guard lock(m_mutex);
      m_progress.keywords = ++written;
    };
    const std::function<void(const mining::CrawlStatus&)> onStatus = publish;
    const mining::CrawlResult result = mining::crawl(plan, source, onRow, onStatus);
    fetcher.close();
    store.commit();
    {
      const std::lock_guard lock(m_mutex);
      m_progress.keywords = result.written;
      noteCounts(fetcher.counts());
      m_progress.failed = result.failed.size();
      m_progress.leftAtDepth = 0;
    }
    if (result.stopped && fetcher.gaveUp()) {
      gaveUp = true;
      message = std::string(texts::kServiceKeptRefusing.text());
    }
    return result.stopped;
  }

  // Under m_mutex.
  void noteCounts(const mining::KeywordFetcher::Counts& counts) {
    m_progress.requests = counts.requestsSent;
    m_progress.refusals = counts.refusals;
    m_progress.slowedTo = counts.slowedTo;
  }

  std::filesystem::path m_library;
  MiningSettings m_settings;
  std::function<void()> m_notify;
  Clock::time_point m_started;
  mutable std::mutex m_mutex;  // guards what follows
  MiningProgress m_progress;
  int m_depthCounted = -1;
  std::uint64_t m_atDepth = 0;
  std::jthread m_thread;  // last: it starts once everything above is made
};

MiningJob::MiningJob(std::filesystem::path library, MiningSettings settings, std::function<void()> notify)
    : m_thread(std::make_unique<Thread>(std::move(library), std::move(settings), std::move(notify))) {}

MiningJob::~MiningJob() = default;

void MiningJob::stop() { m_thread->stop(); }

MiningProgress MiningJob::progress() const { return m_thread->progress(); }

}  // namespace quorvane::library_window
