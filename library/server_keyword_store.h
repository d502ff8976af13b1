#pragma once

// The keyword store of a library on a server (keyword_store.h). Each answer
// is filed on the server in a transaction of its own as it arrives, before
// the next request goes out: a killed run repeats at most the requests it had
// in flight, and other miners see the answer at once. Keywords that the run
// reaches go in by hundreds in one statement.
//
// Miners file into one library at once. Each statement locks the keyword rows
// it touches in the order of their keys, so two miners filing answers that
// share keywords wait for each other rather than deadlock; a transaction the
// server still ends as a deadlock or a serialization failure is run again.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/claims.h"
#include "library/keyword_store.h"
#include "library/server_library.h"
#include "text/keyword_key.h"

namespace quorvane::library {

class ServerKeywordStore final : public KeywordStore {
 public:
  // Mines into `library`, opened for writing, which must stay open while the
  // store lives; its claims live for `lease` unless renewed.
  explicit ServerKeywordStore(ServerLibrary& library, std::chrono::seconds lease = kDefaultLease);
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

  ServerLibrary& m_library;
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
