/*
 * Turns export rows into CSV text on a C stdio stream. The buffer starts with the header, which
 * begins with batch::kCsvByteOrderMark. Each row is appended to it, and the buffer goes out
 * whenever it reaches 256 KiB. finish() writes what is left and flushes the stream. Writes to
 * standard output go through batch::standardOutput() instead of fwrite when that is a console. A
 * failed write throws ExportError naming the output and errno's reason.
 */
#include <cerrno>
#include <cstring>

#include "batch/console.h"
#include "batch/csv.h"
#include "library/cli/export_writer.h"
#include "library/cli/local_time.h"

namespace quorvane::library {
namespace {

// Rows gather in memory and go out in blocks of this size.
constexpr std::size_t kBlock = 256 * 1024;

class CsvWriter final : public ExportWriter {
 public:
  CsvWriter(std::FILE* stream, std::string name) : m_stream(stream), m_name(std::move(name)) {
    m_buffer.reserve(kBlock + 4096);
    // The header is the first thing in the buffer, so an export with no rows still writes a header
    // once finish() runs.
    m_buffer = csvHeader();
  }

  void write(const ExportRow& row) override {
    appendRow(row);
    // Blocks run a little over kBlock, since the check comes after a whole row is appended; the
    // reserve of kBlock + 4096 allows for that.
    if (m_buffer.size() >= kBlock) flush();
  }

  void finish() override {
    flush();
    // The final fflush is checked too, because buffered bytes can still fail to reach the file at
    // this point.
    if (std::fflush(m_stream) != 0) fail();
  }

 private:
  void appendRow(const ExportRow& row) {
    using batch::appendCsvField;
    appendCsvField(m_buffer, row.keyword);
    m_buffer += ',';
    appendCsvField(m_buffer, row.parent);
    m_buffer += ',';
    m_buffer += m_firstSeen.text(row.firstSeen);
    m_buffer += ',';
    m_buffer += m_lastSeen.text(row.lastSeen);
    m_buffer += ',';
    if (row.hasVolume) {
      m_buffer += std::to_string(row.today);
      m_buffer += ',';
      m_buffer += std::to_string(row.total);
      m_buffer += ',';
      appendCsvField(m_buffer, row.volumeDay);
    } else {
      // With no volume the last three columns are empty: the comma after last_seen plus these two
      // make three empty fields.
      m_buffer += ",,";
    }
    m_buffer += "\r\n";
  }

  void flush() {
    // Nothing is written for an empty buffer, so calling finish() straight after a block was sent
    // is harmless.
    if (m_buffer.empty()) return;
    // On a Windows console the rows are shown as text it can read; into a
    // pipe or a file they go as the exact bytes.
    if (m_stream == stdout && batch::standardOutput().toConsole()) {
      if (!batch::standardOutput().write(m_buffer)) fail();
    } else if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream) != m_buffer.size()) {
      fail();
    }
    m_buffer.clear();
  }

  // Every failed write ends the export through this exception; nothing after the failing call
  // runs.
  [[noreturn]] void fail() const { throw ExportError("cannot write " + m_name + ": " + std::strerror(errno)); }

  std::FILE* m_stream;
  std::string m_name;
  std::string m_buffer;
  LocalDateTimeCache m_firstSeen;
  LocalDateTimeCache m_lastSeen;
};

}  // namespace

std::string csvHeader() {
  std::string header(batch::kCsvByteOrderMark);
  batch::appendCsvRow(header, {"keyword", "parent", "first_seen", "last_seen", "today", "total", "volume_day"});
  return header;
}

std::unique_ptr<ExportWriter> makeCsvWriter(std::FILE* stream, std::string name) {
  return std::make_unique<CsvWriter>(stream, std::move(name));
}

}  // namespace quorvane::library
