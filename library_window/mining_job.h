#pragma once

// Mining from the library window: the same walk as `quorvane-batch --library`,
// on a thread of its own with a connection of its own, filing into the open
// library as it goes. The window reads the job's progress whenever `notify`
// says it moved (a few times a second at most) and stays responsive.
//
// stop() ends the run after the request in flight, as Ctrl-C ends
// quorvane-batch; destroying the job stops it the same way and waits for the
// thread. Everything fetched is kept, and a kill loses no more than it does
// for quorvane-batch.
//
// The threads while the window mines, and the SQLite connection each owns
// (never shared, never handed to another thread):
//   - the window's thread: the open library's LibraryDocument connection
//     (negative words, settings, history), and the table's connection for the
//     rows on screen (KeywordRows' window connection, made on the table's
//     thread and then used only on the window's);
//   - the table's thread (KeywordRows): its reading connection, read-only;
//   - the mining thread: the walk, with its own connection to the library,
//     for the answers it already holds;
//   - the store's filing thread (FileKeywordStore, started by the mining thread):
//     the one connection that writes what the walk fetched;
//   - the fetcher's request threads, one per job: HTTP only, no connection;
//   - a groups, export, import or report job's thread, while one runs: a
//     connection of its own.
// Each thread ends with a last catch that turns whatever escaped into the
// job's message or the table's last result, never into std::terminate.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::library_window {

struct MiningSettings {
  std::vector<std::string> seeds;  // UTF-8
  int depth = 2;
  bool volumes = false;
  int pauseMs = 100;
  int jobs = 1;                    // requests in flight, where the walk allows several
  std::string host;                // host or host:port; empty: as quorvane-batch chooses it
  // How long the service may refuse every request before the run gives up,
  // as quorvane-batch --give-up; the window has no control for it.
  std::chrono::milliseconds giveUp{std::chrono::minutes{10}};
};

struct MiningProgress {
  std::uint64_t keywords = 0;  // rows of the walk so far
  std::uint64_t requests = 0;
  std::uint64_t failed = 0;
  std::chrono::steady_clock::duration elapsed{};
  int depth = 0;
  std::uint64_t leftAtDepth = 0;  // for the progress bar: keywords of this depth still to expand
  std::uint64_t atDepth = 0;      // keywords of this depth in all
  bool finished = false;
  bool stopped = false;           // finished because of stop()
  std::string message;            // UTF-8: why it ended early (a bad host, a library error); empty otherwise
  std::uint64_t refusals = 0;     // the service's refusals, each asked again after a wait
  std::optional<double> slowedTo; // requests a second the refusals brought the run down to; nothing when not slowed
  bool gaveUp = false;            // finished because the service kept refusing; `message` says so
};

class MiningJob {
 public:
  MiningJob(std::filesystem::path library, MiningSettings settings, std::function<void()> notify);
  ~MiningJob();
  MiningJob(const MiningJob&) = delete;
  MiningJob& operator=(const MiningJob&) = delete;

  void stop();
  [[nodiscard]] MiningProgress progress() const;

 private:
  class Thread;
  std::unique_ptr<Thread> m_thread;
};

}  // namespace quorvane::library_window
