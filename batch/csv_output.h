#pragma once

// The CSV that quorvane-batch writes: the file of --output or standard
// output, a whole row a write, and the header that tells its files from
// others.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/console.h"

namespace quorvane::batch {

// The output could not be written; what() says which and why.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The CSV being written: the file of --output or standard output.
class CsvOutput {
 public:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  CsvOutput(std::FILE* stream, std::string name, std::unique_ptr<std::FILE, FileCloser> owned)
      : m_stream(stream), m_text(stream), m_name(std::move(name)), m_owned(std::move(owned)) {}

  // One whole row per write, flushed: a stop or a kill never leaves half a
  // row in the system's hands, and a reader of a pipe sees each row at once.
  void write(const std::string& bytes);
  // Onto the disk, for a file (a pipe has nothing to sync).
  void sync();
  void close();

 private:
  std::FILE* m_stream;
  cli::TextOutput m_text;  // a console shows the rows as text
  std::string m_name;
  std::unique_ptr<std::FILE, FileCloser> m_owned;
};

// The first bytes of every CSV this program writes.
void appendHeaderStart(std::string& out);
// The whole header row, with the volume columns when `volumes`.
void appendHeader(std::string& out, bool volumes);

// True when the file holds nothing or begins as this program's CSV does:
// a run into a library writes its CSV anew each time, but never over a file
// it did not write.
[[nodiscard]] bool isReplaceableOutput(const std::filesystem::path& path);

}  // namespace quorvane::batch
