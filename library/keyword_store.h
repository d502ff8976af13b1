#pragma once

// What a mining run reads from and writes to the library: keywords as it
// reaches them, each fetched answer with the keywords it gives, the volumes
// of the day.
//
// A fetched answer is committed at once, as one pending row (filing.h): so
// whatever was fetched before a request is in the file before the next one
// goes out, and a killed run repeats at most the request it had in flight.
// Filing pending rows into the keyword tables, and the keywords the run
// reaches, happens on a thread of the store's own with a connection of its
// own, while the miner waits for its next answer. Another run sees an answer
// once it is filed, moments later.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "library/sqlite.h"

namespace quorvane::library {

class Filer;

struct RecordedVolumes {
  std::int64_t today = 0;
  std::int64_t total = 0;
};

class KeywordStore {
 public:
  // Mines into `database`, which must stay open while the store lives.
  explicit KeywordStore(Database& database);
  // Stops filing; what was recorded stays pending for the next opening.
  ~KeywordStore();
  KeywordStore(const KeywordStore&) = delete;
  KeywordStore& operator=(const KeywordStore&) = delete;

  // A keyword the run reached: made when new, with `shown` as its shown form;
  // its last_seen moves to now, once per run. Filed with the next filing.
  void see(std::string_view shown);

  // The keyword's recorded answer, the shown forms in answer order, when it
  // was fetched after `fetchedAfter` (Unix seconds); nothing otherwise.
  [[nodiscard]] std::optional<std::vector<std::string>> recordedWords(std::string_view shown,
                                                                      std::int64_t fetchedAfter);
  // Commits the keyword's new answer, fetched now; filed, it replaces the
  // earlier answer (words of an empty key and repeats of a key left out).
  void recordWords(std::string_view shown, const std::vector<std::string>& words);

  [[nodiscard]] std::optional<RecordedVolumes> recordedVolumes(std::string_view shown, std::string_view day);
  // Commits the figures of that day; a day already recorded keeps its own.
  void recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes);

  // Files everything recorded and seen so far, and moves the log into the
  // file when it has grown. Throws what filing met.
  void commit();

 private:
  // The filing thread's work: its own connection, woken by the miner.
  void fileInBackground(Database filing);
  void fileOnce(Database& filing, Filer& filer, const std::vector<std::string>& seen);
  void handOverReached();
  void wakeFiling();
  // Throws, on the miner's thread, what filing met on its own.
  void throwIfFilingFailed();
  void commitPending(Statement& insert);

  Database& m_database;
  Statement m_keywordOfKey;
  Statement m_answerWords;
  Statement m_volumesOfDay;
  Statement m_insertPendingAnswer;
  Statement m_insertPendingVolumes;
  // The transaction's statements, prepared once: a run commits after every
  // request, and parsing BEGIN and COMMIT each time costs as much as a row.
  Statement m_begin;
  Statement m_commit;
  std::vector<std::string> m_reached;  // shown forms not handed to the filing yet
  int m_unfiled = 0;                    // answers committed since the last wake

  // One writer of this process at a time: the miner's commits wait for a
  // filing here rather than in SQLite's busy handler, which sleeps.
  std::mutex m_writeLock;

  std::mutex m_mutex;  // guards what follows
  std::condition_variable m_wake;
  std::condition_variable m_filed;
  std::vector<std::string> m_seen;  // shown forms of keywords reached, to be filed
  bool m_fileWanted = false;
  bool m_stopping = false;
  std::uint64_t m_wanted = 0;  // filings asked for, and done
  std::uint64_t m_done = 0;
  std::exception_ptr m_filingError;
  std::thread m_thread;  // last: it starts once everything above is made
};

}  // namespace quorvane::library
