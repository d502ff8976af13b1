#pragma once

// What a mining run reads from and writes to the library: keywords as it
// reaches them, each fetched answer with the keywords it gives, the volumes
// of the day.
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

#include "library/fetch_log.h"
#include "library/filing.h"
#include "library/sqlite.h"
#include "text/keyword_key.h"

namespace quorvane::library {

struct RecordedVolumes {
  std::int64_t today = 0;
  std::int64_t total = 0;
};

class KeywordStore {
 public:
  // Mines into `database`, a writable connection from openLibrary, which
  // must stay open while the store lives.
  explicit KeywordStore(Database& database);
  // Stops filing. What the log holds and is not filed yet stays in it for
  // the next opening of the library.
  ~KeywordStore();
  KeywordStore(const KeywordStore&) = delete;
  KeywordStore& operator=(const KeywordStore&) = delete;

  // A keyword the run reached: made when new, with `shown` as its shown form;
  // its last_seen moves to now, once per run.
  void see(std::string_view shown);

  // The keyword's recorded answer, the shown forms in answer order, when it
  // was fetched after `fetchedAfter` (Unix seconds); nothing otherwise.
  [[nodiscard]] std::optional<std::vector<std::string>> recordedWords(std::string_view shown,
                                                                      std::int64_t fetchedAfter);
  // The keyword's new answer, fetched now, in the log when this returns;
  // filed, it replaces the earlier answer (words of an empty key and repeats
  // of a key left out).
  void recordWords(std::string_view shown, std::vector<std::string> words);

  [[nodiscard]] std::optional<RecordedVolumes> recordedVolumes(std::string_view shown, std::string_view day);
  // The figures of that day, logged as an answer is; a day already recorded
  // keeps its own.
  void recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes);

  // The library's stored negative words (negative_words.h), read again
  // whenever they have changed, so that words added while a run goes on
  // prune its later answers.
  [[nodiscard]] const text::NegativeWords& negativeWords();

  // Files everything recorded and reached so far and removes the log.
  // Throws what filing met.
  void commit();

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
