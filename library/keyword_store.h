#pragma once

// What a mining run reads from and writes to the library: keywords as it
// reaches them, each fetched answer with the keywords it gives, the volumes
// of the day. Writes gather in one transaction until commit(), which the
// miner calls before each request: whatever was fetched before a request is
// then in the file before the next one goes out, so a killed run repeats at
// most the request it had in flight. A transaction also ends after a short
// time on its own, so a run that only reuses recorded answers does not keep
// a second miner waiting for the write lock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/checkpointer.h"
#include "library/sqlite.h"

namespace quorvane::library {

struct RecordedVolumes {
  std::int64_t today = 0;
  std::int64_t total = 0;
};

class KeywordStore {
 public:
  explicit KeywordStore(Database& database);
  ~KeywordStore();
  KeywordStore(const KeywordStore&) = delete;
  KeywordStore& operator=(const KeywordStore&) = delete;

  // The id of the keyword `shown` is one of (by its key), made with `shown`
  // as its shown form when it is new; its last_seen becomes now, once per
  // run. `shown` must have a non-empty key.
  [[nodiscard]] std::int64_t see(std::string_view shown);

  // The keyword's recorded answer, the shown forms in answer order, when it
  // was fetched after `fetchedAfter` (Unix seconds); nothing otherwise.
  [[nodiscard]] std::optional<std::vector<std::string>> recordedWords(std::int64_t id, std::int64_t fetchedAfter);
  // Replaces the keyword's answer with these words (made keywords as needed;
  // words of an empty key and repeats of a key are left out) and sets its
  // fetched_at to now.
  void recordWords(std::int64_t id, const std::vector<std::string>& words);

  [[nodiscard]] std::optional<RecordedVolumes> recordedVolumes(std::int64_t id, std::string_view day);
  // Keeps the figures of a day that has none yet; a recorded day stays.
  void recordVolumes(std::int64_t id, std::string_view day, RecordedVolumes volumes);

  // Puts everything written so far in the file.
  void commit();

 private:
  void beginWriting();
  void rollback() noexcept;
  // A run that only reads recorded answers still lets go of the write lock.
  void commitIfOld();
  [[nodiscard]] std::int64_t seeKey(std::string&& key, std::string_view shown, std::int64_t now);

  Database& m_database;
  Statement m_keywordOfKey;
  Statement m_insertKeyword;
  Statement m_setLastSeen;
  Statement m_fetchedAt;
  Statement m_answerWords;
  Statement m_deleteAnswer;
  Statement m_insertAnswer;
  Statement m_insertAnswers;  // kAnswerChunk rows at once
  Statement m_setFetchedAt;
  Statement m_volumesOfDay;
  Statement m_insertVolumes;
  // The transaction's statements, prepared once: a run commits before every
  // request, and parsing BEGIN and COMMIT each time costs as much as a row.
  Statement m_begin;
  Statement m_commit;
  bool m_writing = false;
  std::chrono::steady_clock::time_point m_transactionBegan;
  std::unordered_map<std::string, std::int64_t> m_idOfKey;  // keywords seen in this run
  // Last, so that it stops before anything else of the store goes.
  Checkpointer m_checkpointer{m_database};
};

}  // namespace quorvane::library
