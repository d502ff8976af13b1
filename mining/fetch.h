#pragma once

// Keyword requests with the run's manners: up to `jobs` requests in flight on
// kept-alive connections, each connection's starts spaced by the pause, all
// starts within the rate, retries after a growing wait, and a stop request
// that ends every wait at once, the requests in flight included. Where the
// stop comes from is the program's business: a signal for a command-line run,
// a button for a window.
//
// The walk tells the fetcher which requests it will ask for next (expect), in
// its order; the fetcher starts them ahead, at most jobs - 1 beyond the one
// the walk waits for, and hands each answer over when the walk asks (fetch).
// So what the walk writes never depends on which answer came first, and a
// stop or a kill loses at most `jobs` answers.
//
// The service's refusals (HTTP 429 or 503, a connection cut, a page that is
// no answer, such as a verification page) are never answers: the keyword is
// asked again later, and the rate of starts is cut at once and raised slowly
// while answers come (additive increase, multiplicative decrease). A refusal
// uses up no retry. A refused keyword waits for an answer to another before
// it is asked again, and the fetcher meanwhile starts the walk's next
// requests, even the one job's, so the walk's answers keep coming.
//
// Services refuse in two ways, told apart by what they answer in between. A
// service that pushes back refuses whichever requests come too fast, or all
// of them: the cut rate answers that, and after `giveUp` of refusals with no
// answer between them the fetcher gives up and behaves as if a stop was
// requested. A service may also refuse a few particular keywords every time
// while it answers the others: a keyword refused kStrikesToFail times, each
// time after answers to others and with no other keyword newly refused in
// between (or, once it is the last one left, with the service answering
// others within the last minute), fails as a request without an answer does.
// Those refusals neither cut the rate nor hold back other keywords.
//
// Answers that arrive while the walk waits for another are handed to the
// walk's keeper as they arrive (see fetch), so that a record or a library
// holds them at once and a kill loses no more than the requests in flight.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "service/http_session.h"

namespace quorvane::mining {

struct FetchSettings {
  // "host" or "host:port" of the keyword service; empty: the one the main
  // window uses (serviceHost()).
  std::string host;
  // With one job, from the end of one request to the start of the next; with
  // several, between two starts on one connection.
  std::chrono::milliseconds pause{100};
  int retries = 2;                          // tries after the first, for requests that got nothing back
  std::chrono::milliseconds backoff{1000};  // before the first retry; doubled for each next one
  // A stop ends the waits at once but lets the request the walk waits for
  // finish, so that its answer is kept, and close() waits for the requests in
  // flight; otherwise they are abandoned, as a command-line program about to
  // exit does.
  bool finishRequestInFlight = false;
  int jobs = 1;                             // requests in flight at most, each on a connection of its own
  std::optional<double> rate;               // starts a second at most, across jobs
  std::chrono::milliseconds giveUp{std::chrono::minutes{10}};
  Connections connections = Connections::keptAlive;
};

// The bounds of a run's settings, for every program that mines.
inline constexpr int kMostJobs = 32;
inline constexpr int kMostPauseMs = 3'600'000;
inline constexpr int kMostDepth = 1000;
// Refusals of one keyword, each after answers to others, that fail it.
inline constexpr int kStrikesToFail = 3;

class KeywordFetcher {
 public:
  // `stopRequested` is asked often, from the walk's thread, while it waits.
  KeywordFetcher(FetchSettings settings, std::function<bool()> stopRequested);
  // Requests still running are left to end on their own threads (see
  // requestAbandoned).
  ~KeywordFetcher();
  KeywordFetcher(const KeywordFetcher&) = delete;
  KeywordFetcher& operator=(const KeywordFetcher&) = delete;

  // The walk will ask for this keyword at `path` soon, after what it expected
  // before; a volume request goes before the words not started yet, since the
  // walk needs it first.
  void expect(std::string_view path, std::string_view keywordUtf8);

  // Writes an answer down where a stopped or killed run finds it again (a
  // resume record, a library), on the walk's thread: each answer once, as
  // soon as it arrives, be it the one the walk waits for or one fetched ahead.
  using Keeper = std::function<void(std::string_view path, const std::string& keywordUtf8, const std::string& answer)>;

  // The service's answer for the UTF-8 keyword at `path`, cut at its first NUL
  // byte. Nothing when every try came back empty (no connection, time-out, no
  // byte of answer), the service kept refusing this keyword while it answered
  // others, a stop was requested or the fetcher gave up. Every answer goes to
  // `keep` as it arrives, those of other expected requests while this waits.
  // `whileWaiting` is called on the walk's thread every few tens of
  // milliseconds while it waits (to renew claims, say); what it throws ends
  // the wait.
  [[nodiscard]] std::optional<std::string> fetch(std::string_view path, std::string_view keywordUtf8,
                                                 const Keeper& keep = {},
                                                 const std::function<void()>& whileWaiting = {});

  // Hands the answers that arrived and were not kept yet to `keep`, on the
  // walk's thread: for a walk that waits for something else than a request.
  void keepArrived(const Keeper& keep);

  // A stop was requested, or the fetcher gave up.
  [[nodiscard]] bool stopRequested() const;
  [[nodiscard]] bool gaveUp() const;

  struct Counts {
    std::uint64_t requestsSent = 0;
    std::uint64_t refusals = 0;
    std::uint64_t connectionsOpened = 0;
    // Requests of keywords that failed because the service refused them each
    // time while it answered others.
    std::uint64_t keywordsRefused = 0;
    // The rate the refusals brought the starts down to; nothing while the
    // service has not pushed back (or the run has recovered).
    std::optional<double> slowedTo;
  };
  [[nodiscard]] Counts counts() const;
  [[nodiscard]] std::uint64_t requestsSent() const { return counts().requestsSent; }
  [[nodiscard]] int jobs() const { return m_jobs; }

  // While held, no request starts (those running go on): for a run whose
  // library is out of reach, whose claims on requests may lapse meanwhile.
  void holdStarts(bool held);

  // Starts nothing more and lets go of the connections; a request still
  // running is left to end on its own thread. The destructor does this too.
  void close();

  // True when a request was still running on its thread at a stop or at
  // close(): that thread holds an HTTP client, so a program that ends now
  // must end without the usual clean-up.
  [[nodiscard]] bool requestAbandoned() const;

  struct State;

 private:
  void startWorkers();
  void keepArrivals(std::unique_lock<std::mutex>& lock, const Keeper& keep);
  // A worker's thread: serves tasks until the fetcher closes. What escapes
  // serving ends the fetcher and is thrown on from fetch() on the walk's thread.
  static void work(const std::shared_ptr<State>& state, std::size_t index);
  static void serveTasks(State& state, std::size_t index);

  std::shared_ptr<State> m_state;
  std::function<bool()> m_stopRequested;
  int m_jobs;
};

// How many rows ahead a walk over this fetcher announces its words: enough
// rows that those a library or a record already answers leave every job
// something to fetch, and one job something to fetch while a refused keyword
// waits.
[[nodiscard]] std::size_t lookaheadFor(const KeywordFetcher& fetcher);

}  // namespace quorvane::mining
