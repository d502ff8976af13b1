#pragma once

// Copying a whole keyword library from one place to another: a file or a
// library on a PostgreSQL server on either side. Keywords (with their shown
// form and times), answers, volume figures by day, negative words in their
// order and settings all go across, byte for byte.
//
// The source is read in one read transaction, so a miner writing into it
// meanwhile is not seen half-way; the target is written in one transaction,
// so a copy that fails or is stopped leaves it as it was (a file the copy
// made is removed again).
//
// A copy goes into a new or empty library, and keywords keep the source's
// ids, so that everything read in recorded order (an export) comes out the
// same. A target that holds keywords is refused unless the copy merges:
// keywords meet by their key; a keyword's first and last seen become the
// earlier and the later; of two answers the newer (fetched_at) stays; a day's
// figures go in where the target has none for that day; negative words and
// settings go in where their key or name is new. Keywords new to the target
// follow its own in the source's order.
//
//   CopyCounts counts = copyLibrary({.file = "kw.db"}, {.address = "postgresql://me@host/db"}, {});

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "library/library_error.h"

namespace quorvane::library {

// Where a library is: a server's libpq address, or else a file.
struct LibraryPlace {
  std::string address;
  std::filesystem::path file;

  [[nodiscard]] bool onServer() const { return !address.empty(); }
};

enum class CopyStage { Keywords, Answers, Volumes };

struct CopyProgress {
  CopyStage stage = CopyStage::Keywords;
  std::int64_t rows = 0;      // rows of this stage read from the source so far
  std::int64_t keywords = 0;  // keywords read from the source so far
  std::int64_t total = 0;     // the source's keywords
};

struct CopyOptions {
  bool merge = false;
  // Told after each batch of keywords, answers or figures; false stops the
  // copy, which then leaves the target as it was and throws CopyStopped.
  std::function<bool(const CopyProgress&)> onProgress;
};

struct CopyCounts {
  std::int64_t keywordsAdded = 0;   // new to the target
  std::int64_t keywordsMerged = 0;  // already there: merged
  std::int64_t answersReplaced = 0;  // keywords whose answer the source's replaced (merging)
  std::int64_t answerRows = 0;      // answer rows written
  std::int64_t volumeDays = 0;      // days of figures written
  std::int64_t negativeWords = 0;   // negative words added
  std::int64_t settings = 0;        // settings added
};

// The target holds keywords and the copy does not merge; nothing was written.
class TargetNotEmpty : public LibraryError {
 public:
  TargetNotEmpty(std::string_view place, std::int64_t keywords);
  [[nodiscard]] std::int64_t keywords() const { return m_keywords; }

 private:
  std::int64_t m_keywords = 0;
};

// onProgress asked to stop; nothing was written.
class CopyStopped : public LibraryError {
 public:
  CopyStopped();
};

// Throws LibraryError (a postgres::ServerError for a server) naming the
// source or the target, when either cannot be opened, read or written; the
// target is then as it was.
CopyCounts copyLibrary(const LibraryPlace& from, const LibraryPlace& to, const CopyOptions& options);

// How the place is named in messages: the address without its password, or
// the file as UTF-8.
[[nodiscard]] std::string placeName(const LibraryPlace& place);

}  // namespace quorvane::library
