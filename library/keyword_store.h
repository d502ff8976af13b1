#pragma once

// What a mining run reads from and writes to a keyword library, wherever the
// library is: keywords as the run reaches them, each fetched answer with the
// keywords it gives, the volumes of the day. Two stores implement it: the
// file (file_keyword_store.h) and a server (server_keyword_store.h); a run
// behaves the same on both.
//
// A store is used from the walk's one thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/keyword_key.h"

namespace quorvane::library {

// What a run asks the service about a keyword: its words, or its volumes of
// a day.
enum class Request { Words, Volumes };

// Whose a keyword's request is (see KeywordStore::claim).
enum class Claim { ThisRun, AnotherRun };

struct RecordedVolumes {
  std::int64_t today = 0;
  std::int64_t total = 0;
};

class KeywordStore {
 public:
  virtual ~KeywordStore() = default;

  // A keyword the run reached: made when new, with `shown` as its shown form;
  // its last_seen moves to now, once per run.
  virtual void see(std::string_view shown) = 0;

  // The keyword's recorded answer, the shown forms in answer order, when it
  // was fetched after `fetchedAfter` (Unix seconds); nothing otherwise.
  [[nodiscard]] virtual std::optional<std::vector<std::string>> recordedWords(std::string_view shown,
                                                                              std::int64_t fetchedAfter) = 0;
  // The keyword's new answer, fetched now, kept when this returns (a killed
  // run does not ask it again); it replaces the earlier answer unless that
  // was fetched later (words of an empty key and repeats of a key left out).
  virtual void recordWords(std::string_view shown, std::vector<std::string> words) = 0;

  // The day whose volumes a run records now, YYYY-MM-DD, as the library
  // counts its days.
  [[nodiscard]] virtual std::string today() = 0;
  [[nodiscard]] virtual std::optional<RecordedVolumes> recordedVolumes(std::string_view shown,
                                                                       std::string_view day) = 0;
  // The figures of that day, kept as an answer is; a day already recorded
  // keeps its own.
  virtual void recordVolumes(std::string_view shown, std::string_view day, RecordedVolumes volumes) = 0;

  // The library's stored negative words (negative_words.h), read again
  // whenever they have changed, so that words added while a run goes on
  // prune its later answers.
  [[nodiscard]] virtual const text::NegativeWords& negativeWords() = 0;

  // Makes everything recorded and reached so far part of the library.
  // Throws what that met.
  virtual void commit() = 0;

  // Runs mining into one library at once ask the service for each keyword
  // once: a run about to ask claims the request first, and leaves a request
  // that another run claimed to it, taking its answer once it is recorded.
  // A claim is a lease: it lapses unless its run renews it (keepClaims), so
  // that a killed run's claims go to the others. Recording the answer ends
  // every claim on the request; `day` is that of the volumes, else empty.
  [[nodiscard]] virtual Claim claim(Request request, std::string_view shown, std::string_view day) = 0;
  // Ends this run's claim on a request it could not get an answer for, so
  // that another run asks it.
  virtual void release(Request request, std::string_view shown, std::string_view day) = 0;
  // Renews this run's claims for another lease; cheap to call often (it
  // renews at a third of the lease).
  virtual void keepClaims() = 0;

 protected:
  KeywordStore() = default;
  KeywordStore(const KeywordStore&) = default;
  KeywordStore& operator=(const KeywordStore&) = default;
};

}  // namespace quorvane::library
