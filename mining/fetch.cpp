#include "mining/fetch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "mining/response_outcome.h"
#include "service/keyword_service.h"

namespace quorvane::mining {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks for a stop request: well below what a person notices.
constexpr auto kStopPoll = std::chrono::milliseconds{20};
constexpr auto kLongestBackoff = std::chrono::milliseconds{60'000};
// The rate never falls below this, so that a run the service refuses still
// asks now and then and sees when it answers again.
constexpr double kLowestRate = 0.2;
// Each answer raises a cut rate by this much a second, spread over a second's
// answers: the rate climbs this many requests a second, each second.
constexpr double kRateIncrease = 0.25;
// A refusal cuts the rate to this share of what the service answered in the
// second before.
constexpr double kRateCut = 0.9;
constexpr auto kFirstCutPause = std::chrono::seconds{1};
// A cut rate that has held back no start for this long no longer binds: the
// run is back to its own pace.
constexpr auto kRecovered = std::chrono::seconds{10};
// Once a refused keyword is the last one left, its refusals count against it
// while the service answered others this recently.
constexpr auto kRecentAnswer = std::chrono::minutes{1};

std::chrono::milliseconds grown(std::chrono::milliseconds base, int times) {
  auto wait = base;
  for (int i = 1; i < times && wait < kLongestBackoff; ++i) wait *= 2;
  return std::min(wait, kLongestBackoff);
}

struct Task {
  std::string path;
  std::string keyword;
  std::string address;
  bool later = false;     // expected among the walk's next words, not its very next requests
  bool demanded = false;  // the walk waits for it
  bool started = false;
  bool running = false;
  bool done = false;
  bool kept = false;      // its answer went to the walk's keeper already
  std::optional<std::string> answer;
  int failures = 0;
  int refusals = 0;
  // Refusals that tell against the keyword rather than the run's pace.
  int strikes = 0;
  // The service's answers, and the keywords it newly refused, up to this
  // task's last refusal.
  std::uint64_t answersAtRefusal = 0;
  std::uint64_t newRefusalsAtRefusal = 0;
  // The rate before this task's first refusal cut it, when it did: given
  // back once the refusals turn out to be the keyword's.
  std::optional<std::optional<double>> rateBeforeItsCut;
  Clock::time_point notBefore{};
};

}  // namespace

struct KeywordFetcher::State {
  explicit State(FetchSettings fetchSettings) : settings(fetchSettings) {}

  const FetchSettings settings;
  std::mutex mutex;
  std::condition_variable changed;
  std::list<Task> tasks;  // in the walk's order; a running task is never erased
  std::vector<std::thread> workers;
  std::vector<bool> busy;  // per worker
  bool closing = false;
  bool held = false;  // no request starts
  bool gaveUp = false;
  bool abandoned = false;
  std::exception_ptr escaped;  // what a worker could not handle; fetch() throws it on
  int running = 0;
  Counts counts;

  Clock::time_point nextStart{};     // the rate's earliest next start
  Clock::time_point notBeforeAll{};  // the service's Retry-After
  std::optional<double> cutRate;
  Clock::time_point lastCut{};
  Clock::time_point lastHeldBack{};  // the last start the cut rate delayed
  std::optional<Clock::time_point> refusingSince;
  std::deque<Clock::time_point> recentAnswers;  // those of the last second
  std::uint64_t answers = 0;
  std::uint64_t newRefusals = 0;  // first refusals of a keyword
  std::optional<Clock::time_point> lastAnswer;

  [[nodiscard]] std::optional<double> rate() const {
    if (cutRate && settings.rate) return std::min(*cutRate, *settings.rate);
    return cutRate ? cutRate : settings.rate;
  }

  void forgetOldAnswers(Clock::time_point now) {
    while (!recentAnswers.empty() && now - recentAnswers.front() > std::chrono::seconds{1}) {
      recentAnswers.pop_front();
    }
  }

  void checkGiveUp(Clock::time_point now) {
    if (refusingSince && now - *refusingSince >= settings.giveUp) gaveUp = true;
  }

  // A refused task waits for an answer to another before it is asked again:
  // its refusals then tell something about the keyword.
  [[nodiscard]] bool waitsForAnswer(const Task& task) const {
    return task.refusals > 0 && answers == task.answersAtRefusal;
  }

  // The task this worker may start now, or nothing with `wake` lowered to
  // when one may be. The one the walk waits for goes first; a refused task
  // that waits for an answer goes only when nothing else can.
  std::list<Task>::iterator pick(Clock::time_point now, Clock::time_point connectionFree, Clock::time_point& wake) {
    // Beyond the one the walk waits for, at most jobs - 1 requests run ahead,
    // or jobs while that one waits for an answer to another.
    int ahead = 0;
    bool demandedWaits = false;
    for (const Task& task : tasks) {
      if (task.running && !task.demanded) ++ahead;
      if (task.demanded && !task.done && !task.running && waitsForAnswer(task)) demandedWaits = true;
    }
    const int mayRunAhead = settings.jobs - (demandedWaits ? 0 : 1);
    const auto allowed = std::max(connectionFree, notBeforeAll);
    auto firstReady = tasks.end();
    auto firstWaiting = tasks.end();
    bool othersToCome = false;  // requests that may start soon, or answers on their way
    for (auto task = tasks.begin(); task != tasks.end(); ++task) {
      if (task->done) continue;
      const bool waiting = waitsForAnswer(*task);
      if (task->running) {
        othersToCome = true;
        continue;
      }
      if (!task->demanded && !task->started && ahead >= mayRunAhead) continue;
      if (!waiting) othersToCome = true;
      const auto ready = std::max(allowed, task->notBefore);
      if (ready <= now && nextStart > now && cutRate) lastHeldBack = now;
      const auto when = std::max(ready, nextStart);
      if (when > now) {
        if (!waiting) wake = std::min(wake, when);
        continue;
      }
      if (waiting) {
        if (firstWaiting == tasks.end() || (task->demanded && !firstWaiting->demanded)) firstWaiting = task;
        continue;
      }
      if (task->demanded) return task;
      if (firstReady == tasks.end()) firstReady = task;
    }
    if (firstReady != tasks.end() || othersToCome) return firstReady;
    // Only refused keywords are left: they are asked again in turn, the one
    // the walk waits for first.
    if (firstWaiting != tasks.end()) return firstWaiting;
    for (const Task& task : tasks) {
      if (!task.done && !task.running && waitsForAnswer(task)) {
        wake = std::min(wake, std::max({allowed, task.notBefore, nextStart}));
      }
    }
    return tasks.end();
  }

  void noteStart(Clock::time_point now) {
    const auto limit = rate();
    nextStart = limit ? now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / *limit))
                      : now;
  }

  void noteAnswer(Clock::time_point now) {
    refusingSince.reset();
    ++answers;
    lastAnswer = now;
    recentAnswers.push_back(now);
    forgetOldAnswers(now);
    if (!cutRate) return;
    *cutRate += kRateIncrease / std::max(*cutRate, 1.0);
    if ((settings.rate && *cutRate >= *settings.rate) || now - lastHeldBack > kRecovered) cutRate.reset();
  }

  // Whether this refusal of a keyword refused before tells against the
  // keyword: the service answered others since its last refusal and refused
  // no other keyword afresh, or it is the last keyword left and the service
  // answered others within the last minute. A service that pushes back
  // refuses new keywords too, and one that refuses everything answers none.
  [[nodiscard]] bool refusesThisKeyword(const Task& task, Clock::time_point now) const {
    if (newRefusals != task.newRefusalsAtRefusal) return false;
    if (answers != task.answersAtRefusal) return true;
    const bool lastLeft = std::none_of(tasks.begin(), tasks.end(), [&](const Task& other) {
      return &other != &task && !other.done && !(other.refusals > 0 && !other.running);
    });
    return lastLeft && lastAnswer && now - *lastAnswer <= kRecentAnswer;
  }

  void noteRefusal(Task& task, const HttpResponse& response, Clock::time_point started, Clock::time_point now) {
    ++counts.refusals;
    if (!refusingSince) refusingSince = now;
    checkGiveUp(now);
    const bool againstKeyword = task.refusals > 0 && refusesThisKeyword(task, now);
    if (task.refusals == 0) {
      ++newRefusals;
      task.strikes = 1;
    } else if (againstKeyword) {
      ++task.strikes;
    }
    ++task.refusals;
    task.answersAtRefusal = answers;
    task.newRefusalsAtRefusal = newRefusals;
    if (task.strikes >= kStrikesToFail) {
      task.done = true;
      ++counts.keywordsRefused;
      return;
    }
    const auto retryAfter =
        response.retryAfter
            ? std::optional{std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::min<std::chrono::seconds>(*response.retryAfter, std::chrono::hours{24}))}
            : std::nullopt;
    if (againstKeyword) {
      // The service answers others: only this keyword waits, and the run
      // keeps its pace, the one it had before this keyword was refused.
      if (task.rateBeforeItsCut) {
        const std::optional<double> before = *task.rateBeforeItsCut;
        if (!before) {
          cutRate.reset();
        } else if (cutRate) {
          cutRate = std::max(*cutRate, *before);
        }
        task.rateBeforeItsCut.reset();
      }
      if (retryAfter) task.notBefore = now + *retryAfter;
      return;
    }
    // One cut for each round of requests: the refusals of requests started
    // before the last cut say nothing of the rate it set.
    if (started >= lastCut) {
      // What the service answered in the last second, and took on in the
      // requests still running, is the rate it takes; with none of either
      // the cuts follow one another down to the lowest rate.
      forgetOldAnswers(now);
      double base = static_cast<double>(recentAnswers.size() + static_cast<std::size_t>(running));
      if (base < 1) base = rate().value_or(1.0);
      // The first refusal of a run at full speed also waits a second before
      // anything else starts: a service that counts its callers' requests
      // over a second refuses until the burst has aged out of its count.
      if (!cutRate) notBeforeAll = std::max(notBeforeAll, now + kFirstCutPause);
      if (task.refusals == 1) task.rateBeforeItsCut = cutRate;
      cutRate = std::max(kLowestRate, base * kRateCut);
      lastCut = now;
      lastHeldBack = now;
    }
    // The service's own word on when to come back holds for every request.
    if (retryAfter) {
      notBeforeAll = std::max(notBeforeAll, now + *retryAfter);
      task.notBefore = now + *retryAfter;
    }
  }

  void noteNothing(Task& task, Clock::time_point now) {
    ++task.failures;
    if (task.failures > settings.retries) {
      task.done = true;
      return;
    }
    task.notBefore = now + grown(settings.backoff, task.failures);
  }
};

namespace {

FetchSettings settled(FetchSettings settings) {
  settings.jobs = std::clamp(settings.jobs, 1, kMostJobs);
  if (settings.host.empty()) settings.host = serviceHost();
  return settings;
}

}  // namespace

KeywordFetcher::KeywordFetcher(FetchSettings settings, std::function<bool()> stopRequested)
    : m_state(std::make_shared<State>(settled(std::move(settings)))), m_stopRequested(std::move(stopRequested)),
      m_jobs(m_state->settings.jobs) {}

KeywordFetcher::~KeywordFetcher() { close(); }

void KeywordFetcher::close() {
  std::unique_lock lock(m_state->mutex);
  m_state->closing = true;
  m_state->changed.notify_all();
  std::vector<std::thread> workers = std::move(m_state->workers);
  m_state->workers.clear();
  std::vector<bool> busy = m_state->busy;
  lock.unlock();
  for (std::size_t i = 0; i < workers.size(); ++i) {
    // A worker that is not sending sees `closing` before it sends again.
    if (busy[i] && !m_state->settings.finishRequestInFlight) {
      workers[i].detach();
      lock.lock();
      m_state->abandoned = true;
      lock.unlock();
    } else {
      workers[i].join();
    }
  }
}

void KeywordFetcher::startWorkers() {
  if (!m_state->workers.empty() || m_state->closing) return;
  m_state->busy.assign(static_cast<std::size_t>(m_jobs), false);
  for (int i = 0; i < m_jobs; ++i) {
    m_state->workers.emplace_back(
        [state = m_state, i] { work(state, static_cast<std::size_t>(i)); });
  }
}

void KeywordFetcher::expect(std::string_view path, std::string_view keywordUtf8) {
  Task task;
  task.path = path;
  task.keyword = keywordUtf8;
  task.address = keywordAddressUtf8(m_state->settings.host, path, keywordUtf8);
  task.later = path != kVolumeStatsPath;
  const std::lock_guard lock(m_state->mutex);
  if (m_state->closing) return;
  startWorkers();
  auto& tasks = m_state->tasks;
  auto at = tasks.end();
  if (!task.later) {
    at = std::find_if(tasks.begin(), tasks.end(), [](const Task& t) { return t.later && !t.started && !t.demanded; });
  }
  tasks.insert(at, std::move(task));
  m_state->changed.notify_all();
}

std::optional<std::string> KeywordFetcher::fetch(std::string_view path, std::string_view keywordUtf8,
                                                 const Keeper& keep, const std::function<void()>& whileWaiting) {
  const std::string address = keywordAddressUtf8(m_state->settings.host, path, keywordUtf8);
  std::unique_lock lock(m_state->mutex);
  State& state = *m_state;
  if (state.closing || state.gaveUp) return std::nullopt;
  startWorkers();
  auto task = std::find_if(state.tasks.begin(), state.tasks.end(),
                           [&](const Task& t) { return t.address == address && !t.demanded; });
  if (task == state.tasks.end()) {
    task = state.tasks.insert(state.tasks.begin(), Task{});
    task->path = path;
    task->keyword = keywordUtf8;
    task->address = address;
  }
  task->demanded = true;
  state.changed.notify_all();
  while (!task->done) {
    if (state.escaped) std::rethrow_exception(state.escaped);
    state.checkGiveUp(Clock::now());
    if (state.gaveUp || m_stopRequested()) {
      // Nothing more starts; what runs ends on its own.
      state.closing = true;
      state.changed.notify_all();
      if (!state.settings.finishRequestInFlight || !task->running) {
        if (keep) keepArrivals(lock, keep);
        return std::nullopt;
      }
    }
    if (keep) keepArrivals(lock, keep);
    if (whileWaiting) {
      lock.unlock();
      whileWaiting();
      lock.lock();
    }
    state.changed.wait_for(lock, kStopPoll);
  }
  if (keep) keepArrivals(lock, keep);
  std::optional<std::string> answer = std::move(task->answer);
  state.tasks.erase(task);
  state.changed.notify_all();
  return answer;
}

void KeywordFetcher::keepArrived(const Keeper& keep) {
  std::unique_lock lock(m_state->mutex);
  keepArrivals(lock, keep);
}

void KeywordFetcher::keepArrivals(std::unique_lock<std::mutex>& lock, const Keeper& keep) {
  // Workers leave done tasks alone, and only this thread erases tasks, so
  // the answer can be read with the lock let go.
  for (Task& task : m_state->tasks) {
    if (!task.done || task.kept || !task.answer) continue;
    task.kept = true;
    lock.unlock();
    keep(task.path, task.keyword, *task.answer);
    lock.lock();
  }
}

void KeywordFetcher::holdStarts(bool held) {
  const std::lock_guard lock(m_state->mutex);
  m_state->held = held;
  m_state->changed.notify_all();
}

bool KeywordFetcher::stopRequested() const { return gaveUp() || m_stopRequested(); }

bool KeywordFetcher::gaveUp() const {
  const std::lock_guard lock(m_state->mutex);
  return m_state->gaveUp;
}

KeywordFetcher::Counts KeywordFetcher::counts() const {
  const std::lock_guard lock(m_state->mutex);
  Counts counts = m_state->counts;
  counts.slowedTo = m_state->cutRate;
  return counts;
}

bool KeywordFetcher::requestAbandoned() const {
  const std::lock_guard lock(m_state->mutex);
  return m_state->abandoned || m_state->running > 0;
}

void KeywordFetcher::work(const std::shared_ptr<State>& stateHandle, std::size_t index) {
  State& state = *stateHandle;
  try {
    serveTasks(state, index);
  } catch (...) {
    // Serving's lock was let go as the exception left it.
    const std::lock_guard lock(state.mutex);
    if (!state.escaped) state.escaped = std::current_exception();
    state.closing = true;
    state.changed.notify_all();
  }
}

void KeywordFetcher::serveTasks(State& state, std::size_t index) {
  HttpSession session(state.settings.connections);
  std::uint64_t connectionsSeen = 0;
  std::optional<Clock::time_point> lastStart;
  std::optional<Clock::time_point> lastEnd;
  std::unique_lock lock(state.mutex);
  while (!state.closing) {
    if (state.held) {
      state.changed.wait(lock);
      continue;
    }
    const auto now = Clock::now();
    // One job keeps the pause from the end of a request; several space the
    // starts on each connection.
    const auto since = state.settings.jobs == 1 ? lastEnd : lastStart;
    const auto connectionFree = since ? *since + state.settings.pause : now;
    Clock::time_point wake = Clock::time_point::max();
    const auto task = state.pick(now, connectionFree, wake);
    if (task == state.tasks.end()) {
      if (wake == Clock::time_point::max()) {
        state.changed.wait(lock);
      } else {
        state.changed.wait_until(lock, wake);
      }
      continue;
    }
    task->started = true;
    task->running = true;
    state.busy[index] = true;
    ++state.running;
    ++state.counts.requestsSent;
    state.noteStart(now);
    lastStart = now;
    const std::string address = task->address;
    lock.unlock();

    HttpResponse response;
    try {
      response = session.get(address);
    } catch (const std::bad_alloc&) {
      response = HttpResponse{};  // an answer too big for memory: nothing came back
    }
    // The answer ends at its first NUL byte, as the window reads it.
    if (const auto nul = response.body.find('\0'); nul != std::string::npos) response.body.resize(nul);
    const std::uint64_t connections = session.connectionsOpened();

    lock.lock();
    const auto end = Clock::now();
    lastEnd = end;
    state.busy[index] = false;
    --state.running;
    task->running = false;
    state.counts.connectionsOpened += connections - connectionsSeen;
    connectionsSeen = connections;
    switch (outcomeOf(response)) {
      case ResponseOutcome::answer:
        task->done = true;
        task->answer = std::move(response.body);
        state.noteAnswer(end);
        break;
      case ResponseOutcome::nothing:
        state.noteNothing(*task, end);
        break;
      case ResponseOutcome::refusal:
        state.noteRefusal(*task, response, now, end);
        break;
    }
    state.changed.notify_all();
  }
}

std::size_t lookaheadFor(const KeywordFetcher& fetcher) { return static_cast<std::size_t>(fetcher.jobs()) * 4; }

}  // namespace quorvane::mining
