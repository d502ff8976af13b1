#pragma once

// The two forms an export takes: CSV as quorvane-batch writes it (UTF-8 with
// a byte-order mark, CR LF rows, RFC 4180 quoting, the keyword byte for byte)
// and an Excel workbook, where every keyword and parent is a text cell so
// that a spreadsheet program never reads `=1+1` as a formula, `007` as the
// number 7 or `3/15` as a date. Both take one row at a time and keep none.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::library {

// The output could not be written; what() names it and says why.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ExportRow {
  std::string_view keyword;   // the shown form
  std::string_view parent;    // empty: a seed or an imported keyword
  std::int64_t firstSeen = 0;  // Unix seconds
  std::int64_t lastSeen = 0;
  bool hasVolume = false;     // the three below are the latest figures when set
  std::string_view volumeDay;  // 'YYYY-MM-DD'
  std::int64_t today = 0;
  std::int64_t total = 0;
};

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void write(const ExportRow& row) = 0;
  // Writes what is still held and closes the output; throws ExportError.
  virtual void finish() = 0;
};

// Where CSV goes: a file or a pipe takes its exact bytes. A Windows console
// would show UTF-8 bytes in its own code page, so a program whose standard
// output is a console gives `showText`, its console writer, and the bytes go
// through it as text (false when it could not write, errno saying why).
// Knowing consoles is the program's business, not the library's.
struct CsvTarget {
  // A stream stands for itself: a file or a pipe.
  CsvTarget(std::FILE* to) : stream(to) {}
  CsvTarget(std::FILE* to, std::function<bool(std::string_view utf8)> textWriter)
      : stream(to), showText(std::move(textWriter)) {}

  std::FILE* stream;
  std::function<bool(std::string_view utf8)> showText;
};

// Puts CSV bytes to the target; with `last`, the stream's own buffer goes to
// the system too. Throws ExportError naming `name`.
void putCsv(const CsvTarget& target, const std::string& name, std::string_view bytes, bool last = false);

// The byte-order mark and the CSV header row.
[[nodiscard]] std::string csvHeader();

// CSV onto the target (a file or standard output); `name` names it in errors.
// The header is written at once.
[[nodiscard]] std::unique_ptr<ExportWriter> makeCsvWriter(CsvTarget target, std::string name);

// A workbook at `file`, written whole by finish(): a sheet "keywords", and
// "keywords 2" and on when the rows outgrow a sheet's 1,048,576 rows. Its
// working files go to `workFolder`.
[[nodiscard]] std::unique_ptr<ExportWriter> makeXlsxWriter(const std::filesystem::path& file, std::string name,
                                                           const std::filesystem::path& workFolder);

}  // namespace quorvane::library
