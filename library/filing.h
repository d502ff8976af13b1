#pragma once

// Filing what miners fetched. A miner commits each fetched answer, and each
// day's figures of a keyword, as one row of `pending_answer` or
// `pending_volume` before its next request goes out: a commit of a page or
// two. Filing the answer into `keyword` and `answer` touches a dozen pages,
// most of them the unique index of keys, so it happens moments later for many
// answers at once, off the miner's way (keyword_store.h), or, after a run was
// killed, when the library is next opened (library_file.h).
//
// Filing a row twice gives what filing it once gives, so it does not matter
// which program files a row, nor that a filing was cut short by a kill.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/sqlite.h"

namespace quorvane::library {

// An answer's shown forms as one value: each word's length in bytes (seven
// bits a byte, low bits first) and then its bytes, so that any byte survives.
[[nodiscard]] std::string packWords(const std::vector<std::string>& words);
// The words packWords() packed. A value cut short gives the words before the
// cut.
[[nodiscard]] std::vector<std::string> unpackWords(std::string_view packed);

// Whether anything waits to be filed.
[[nodiscard]] bool anyPending(Database& database);

class Filer {
 public:
  // Statements on `database`, which must be of the current format.
  explicit Filer(Database& database);

  // The id of the keyword `key` is (shown as `shown` when it is new, first
  // seen `at`); its last_seen moves to `at`, once for each Filer.
  std::int64_t see(std::string&& key, std::string_view shown, std::int64_t at);

  // Files every pending row, oldest first, and deletes them. Runs in the
  // caller's write transaction.
  void filePending();

 private:
  void fileRows();
  void fileAnswer(std::int64_t parent, std::int64_t fetchedAt, const std::vector<std::string>& words);

  Database& m_database;
  Statement m_insertKeyword;
  Statement m_keywordOfKey;
  Statement m_setLastSeen;
  Statement m_fetchedAt;
  Statement m_deleteAnswer;
  Statement m_insertAnswer;
  Statement m_insertAnswers;  // kAnswerChunk rows at once
  Statement m_setFetchedAt;
  Statement m_insertVolumes;
  Statement m_pendingAnswers;
  Statement m_pendingVolumes;
  std::unordered_map<std::string, std::int64_t> m_idOfKey;  // keywords this Filer has seen
};

}  // namespace quorvane::library
