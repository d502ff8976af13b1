#pragma once

// The keyword store of a library on a server (keyword_store.h). Each answer
// is filed on the server in a transaction of its own as it arrives, before
// the next request goes out: a killed run repeats at most the requests it had
// in flight, and other miners see the answer at once. Keywords that the run
// reaches go in by hundreds in one statement.
//
// A server that goes away under a run (restarted, or the network dropped)
// is connected to again, every second, and what failed with it is done
// again; the run waits meanwhile, and starts no request (see
// ServerSettings::outOfReach), since its claims may lapse. A server out of
// reach longer than ServerSettings::giveUp ends the run with ServerOutOfReach.
//
// Miners file into one library at once. Each statement locks the keyword rows
// it touches in the order of their keys, so two miners filing answers that
// share keywords wait for each other rather than deadlock; a transaction the
// server still ends as a deadlock or a serialization failure is run again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/claims.h"
#include "library/keyword_store.h"
#include "library/library_error.h"
#include "library/server_library.h"
#include "text/keyword_key.h"

namespace quorvane::library {

// The server stayed out of reach for longer than the run waits.
class ServerOutOfReach : public LibraryError {
 public:
  using LibraryError::LibraryError;
};

struct ServerSettings {
  std::chrono::seconds lease = kDefaultLease;  // of this run's claims
  std::chrono::seconds giveUp{600};            // how long a server may be out of reach
  // Asked while the store waits for the server: true ends the wait with
  // ServerOutOfReach at once.
  std::function<bool()> stopRequested;
  // Told when the server goes out of reach (true) and is back (false).
  std::function<void(bool)> outOfReach;
};

class ServerKeywordStore final : public KeywordStore {
 public:
  // Mines into `library`, opened for writing, which must stay open while the
  // store lives.
  explicit ServerKeywordStore(ServerLibrary& library, ServerSettings settings = {});
  // Lets go of this run's claims, so that other runs need not wait for the
  // lease; a server out of reach lets them lapse instead.
  ~ServerKeywordStore() override;
  ServerKeywordStore(const ServerKeywordStore&) = delete;
  ServerKeywordStore& operator=(const ServerKeywordStore&) = delete;

  void see(std::string_view shown) override;
  [[nodiscard]] std::optional<std::vector<std::string>> recordedWords(std::string_view shown,
                                                                      std::int64_t fetchedAfter) override;
  // Filed when this returns.
  void recordWords(std::string_view shown, std::vector<std::string> words) override;
  // The day in the library's zone, whichever machine mines.
  [[nodiscard]] std::string today() override;
  [[nodiscard]] std::optional<RecordedVolumes> recordedVolumes(std::string_view shown,
                                                               std::string_view day) override;
  void recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes) override;
  [[nodiscard]] const text::NegativeWords& negativeWords() override;
  // Files the keywords reached and not filed yet.
  void commit() override;
  // The server's clock times the leases, so miners whose clocks differ agree.
  [[nodiscard]] Claim claim(Request request, std::string_view shown, std::string_view day) override;
  void release(Request request, std::string_view shown, std::string_view day) override;
  void keepClaims() override;

 private:
  void fileReached();
  // Runs `work` on the server, again after connecting again should the
  // connection be lost.
  template <typename Work>
  auto onServer(Work work) -> decltype(work());
  void reconnect();
  // Runs `work` in a transaction of its own, on the server as onServer does;
  // `work` returns false to roll back.
  template <typename Work>
  void transact(Work work);

  ServerLibrary& m_library;
  ServerSettings m_settings;
  const std::string m_runName;
  RenewalPace m_renewal;
  std::vector<std::string> m_reached;  // shown forms not filed yet
  std::int64_t m_negativeSeen = -1;
  text::NegativeWords m_negative;
  std::chrono::steady_clock::time_point m_negativeReadAt;
  std::string m_today;
  std::chrono::steady_clock::time_point m_todayReadAt;
};

}  // namespace quorvane::library
