#pragma once

// What a mining run fetched and has not filed yet, in a file of the run's own
// beside the library, `<library>-fetched-<16 hexadecimal digits>`.
//
// A miner appends one record for each answer, and for each day's figures,
// before its next request goes out: so a run killed at any moment loses no
// answer it had, and at most the request in flight is asked again. A write to
// a file costs the miner a few microseconds where a commit to the library
// costs tens, and the filing, which costs more, goes on beside the requests
// (file_keyword_store.h). A run removes its log once everything in it is filed. A
// run that ended otherwise (killed, or stopped by a full disk) leaves its log,
// and the next program that opens the library files it and removes it
// (library_file.h). While its run lives a log is locked, and nobody else
// files or removes it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/filing.h"
#include "os/file_lock.h"

namespace quorvane::library {

// One record as the log holds it: its length and a checksum of its fields,
// then the fields (the kind, the keyword, when it was fetched, then the words
// or the day and its figures).
[[nodiscard]] std::string encodeRecord(const Fetched& fetched);
// The records of a log, in order, up to the first one that is cut short or
// damaged: a kill can cut the last one, which was then not fetched as far as
// the next run knows.
[[nodiscard]] std::vector<Fetched> decodeRecords(std::string_view log);

class FetchLog {
 public:
  // The log of a run mining into `library`; `libraryName` is what errors
  // call the library. No file is made before the first record.
  FetchLog(std::filesystem::path library, std::string libraryName);
  FetchLog(const FetchLog&) = delete;
  FetchLog& operator=(const FetchLog&) = delete;

  // Appends the record and hands it to the system. Throws LibraryError
  // ("cannot write <library>: why") when it cannot.
  void append(const Fetched& fetched);
  // The bytes appended to the current file.
  [[nodiscard]] std::uint64_t size() const { return m_size; }
  // Everything in it is filed: the file goes; a later record makes a new one.
  void remove();

 private:
  std::filesystem::path m_library;
  std::string m_libraryName;
  std::filesystem::path m_path;
  os::FileLock m_lock;  // held while the file exists
  std::ofstream m_out;
  std::uint64_t m_size = 0;
};

// Files the logs that ended runs left beside `library` into `database`, a
// writable connection to it, and removes them; a live run's log stays.
void fileLeftLogs(Database& database, const std::filesystem::path& library);

// Whether any log lies beside the library, a live run's included.
[[nodiscard]] bool anyFetchLog(const std::filesystem::path& library);

}  // namespace quorvane::library
