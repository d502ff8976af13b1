#pragma once

// The keyword store of a library file (keyword_store.h).
//
// A fetched answer goes to the run's fetch log at once (fetch_log.h): so it
// is on disk before the next request goes out, and a killed run repeats at
// most the request it had in flight. Filing answers into the keyword tables,
// with the keywords the run reaches, happens on a thread of the store's own
// with a connection of its own, many at a time, while the miner waits for
// its next answers. Another run sees an answer once it is filed, moments
// later.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "library/claims.h"
#include "library/fetch_log.h"
#include "library/filing.h"
#include "library/keyword_store.h"
#include "library/sqlite.h"
#include "text/keyword_key.h"

namespace quorvane::library {

class FileKeywordStore final : public KeywordStore {
 public:
  // Mines into `database`, a writable connection from openLibrary, which
  // must stay open while the store lives.
  explicit FileKeywordStore(Database& database, std::chrono::seconds lease = kDefaultLease);
  // Stops filing. What the log holds and is not filed yet stays in it for
  // the next opening of the library.
  ~FileKeywordStore() override;
  FileKeywordStore(const FileKeywordStore&) = delete;
  FileKeywordStore& operator=(const FileKeywordStore&) = delete;

  void see(std::string_view shown) override;
  [[nodiscard]] std::optional<std::vector<std::string>> recordedWords(std::string_view shown,
                                                                      std::int64_t fetchedAfter) override;
  // In the fetch log when this returns.
  void recordWords(std::string_view shown, std::vector<std::string> words) override;
  // The machine's local day: a file counts its days where it is mined.
  [[nodiscard]] std::string today() override;
  [[nodiscard]] std::optional<RecordedVolumes> recordedVolumes(std::string_view shown,
                                                               std::string_view day) override;
  void recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes) override;
  [[nodiscard]] const text::NegativeWords& negativeWords() override;
  // Files everything recorded and reached so far and removes the log.
  void commit() override;
  // Claims are timed by the system's clock, which every run on the machine
  // shares; each is a write of its own, outside the look-ups' reads.
  [[nodiscard]] Claim claim(Request request, std::string_view shown, std::string_view day) override;
  void release(Request request, std::string_view shown, std::string_view day) override;
  void keepClaims() override;

 private:
  void record(Fetched&& fetched);
  void beginReading();
  void endReading() noexcept;
  void handOverReached();
  // Throws, on the miner's thread, what filing met on its own.
  void throwIfFilingFailed();
  // The filing thread: its own connection, woken by the miner.
  void fileInBackground(Database filing);
  void fileOnce(Database& filing, Filer& filer, const std::vector<Fetched>& fetched,
                const std::vector<std::string>& reached);

  Database& m_database;
  Statement m_keywordOfKey;
  Statement m_answerWords;
  Statement m_volumesOfDay;
  Statement m_beginRead;
  Statement m_negativeVersion;
  Statement m_claim;
  Statement m_release;
  Statement m_renew;
  const std::string m_runName;
  RenewalPace m_renewal;
  std::int64_t m_negativeSeen = -1;
  text::NegativeWords m_negative;
  bool m_reading = false;  // the look-ups' read transaction is open
  std::chrono::steady_clock::time_point m_readingSince;
  FetchLog m_log;
  std::vector<std::string> m_reached;  // shown forms not handed to the filing yet

  std::mutex m_mutex;  // guards what follows
  std::condition_variable m_wake;
  std::condition_variable m_filed;
  std::vector<Fetched> m_toFile;
  std::vector<std::string> m_toSee;  // shown forms of keywords reached
  bool m_fileWanted = false;
  bool m_stopping = false;
  std::uint64_t m_wanted = 0;  // filings asked for, and done
  std::uint64_t m_done = 0;
  std::exception_ptr m_filingError;
  std::thread m_thread;  // last: it starts once everything above is made
};

}  // namespace quorvane::library
