#pragma once

// Filing what miners fetched into the keyword tables. Filing an answer
// touches a dozen pages, most of them the unique index of keys, so a miner
// files many answers in one transaction, on a thread of its own
// (file_keyword_store.h); a run that ended before it filed everything left its
// answers in its fetch log, which the next opening of the library files
// (fetch_log.h).
//
// Filing a record twice gives what filing it once gives, so it does not
// matter which program files it, nor that a filing was cut short by a kill.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "library/sqlite.h"

namespace quorvane::library {

// A keyword's recommended words as the service gave them, shown forms in
// answer order.
struct FetchedAnswer {
  std::string keyword;  // shown form of the keyword asked
  std::int64_t fetchedAt = 0;
  std::vector<std::string> words;

  friend bool operator==(const FetchedAnswer&, const FetchedAnswer&) = default;
};

// A keyword's figures of one local day.
struct FetchedVolumes {
  std::string keyword;
  std::int64_t fetchedAt = 0;
  std::string day;  // YYYY-MM-DD
  std::int64_t today = 0;
  std::int64_t total = 0;

  friend bool operator==(const FetchedVolumes&, const FetchedVolumes&) = default;
};

using Fetched = std::variant<FetchedAnswer, FetchedVolumes>;

class Filer {
 public:
  // Statements on `database`; the caller holds the write transaction.
  explicit Filer(Database& database);

  // The id of the keyword `key` is (shown as `shown` when it is new, first
  // seen `at`); its last_seen moves to `at`, once for each Filer.
  std::int64_t see(std::string&& key, std::string_view shown, std::int64_t at);

  // An answer replaces the keyword's earlier one unless that was fetched
  // later; words of an empty key and repeats of a key are left out. A day's
  // figures are kept unless the day has some. Either way the request is
  // answered, and no run's claim holds it any more.
  void file(const Fetched& fetched);

 private:
  void fileAnswer(const FetchedAnswer& answer);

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
  Statement m_endClaims;
  std::unordered_map<std::string, std::int64_t> m_idOfKey;  // keywords this Filer has seen
};

}  // namespace quorvane::library
