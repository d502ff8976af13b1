/*
 * Turns export rows into CSV text for a CsvTarget, and supplies putCsv, which writes the bytes
 * through the target's showText function when one is set and with fwrite to its stream otherwise.
 * The writer starts its buffer with the header and appends each row. It hands the buffer to putCsv
 * each time it reaches 256 KiB, and finish() sends the rest with a final flush of the stream. Any
 * failed write throws ExportError with a translated message naming the output and errno's reason.
 */
#include <cerrno>
#include <cstring>

#include "files/csv.h"
#include "i18n/translate.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/local_time.h"

namespace quorvane::library {
namespace {

// Rows gather in memory and go out in blocks of this size.
constexpr std::size_t kBlock = 256 * 1024;

class CsvWriter final : public ExportWriter {
 public:
  CsvWriter(CsvTarget target, std::string name) : m_target(std::move(target)), m_name(std::move(name)) {
    m_buffer.reserve(kBlock + 4096);
    // The header starts the buffer, so an export with no rows still writes a header once finish()
    // runs.
    m_buffer = csvHeader();
  }

  void write(const ExportRow& row) override {
    appendRow(row);
    // Blocks run a little over kBlock, since the check follows a whole row; the reserve of kBlock
    // + 4096 allows for that.
    if (m_buffer.size() >= kBlock) flush();
  }

  void finish() override {
    // Passing last as true makes putCsv flush the stream even when the buffer is empty.
    putCsv(m_target, m_name, m_buffer, true);
    m_buffer.clear();
  }

 private:
  void appendRow(const ExportRow& row) {
    using files::appendCsvField;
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
      // With no volume the last three columns stay empty: the comma after last_seen plus these two
      // make three empty fields.
      m_buffer += ",,";
    }
    m_buffer += "\r\n";
  }

  void flush() {
    putCsv(m_target, m_name, m_buffer);
    m_buffer.clear();
  }

  CsvTarget m_target;
  std::string m_name;
  std::string m_buffer;
  LocalDateTimeCache m_firstSeen;
  LocalDateTimeCache m_lastSeen;
};

}  // namespace

void putCsv(const CsvTarget& target, const std::string& name, std::string_view bytes, bool last) {
  const auto fail = [&] { throw ExportError(i18n::_f("cannot write {0}: {1}", name, std::strerror(errno))); };
  // Nothing is written for an empty block, yet the final flush for last still runs.
  if (!bytes.empty()) {
    // A set showText takes the bytes instead of the stream, and a false result from it counts as a
    // failed write.
    if (target.showText) {
      if (!target.showText(bytes)) fail();
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), target.stream) != bytes.size()) {
      fail();
    }
  }
  // With last set, target.stream is flushed whichever way the bytes went, so a late failure on the
  // stream still throws.
  if (last && std::fflush(target.stream) != 0) fail();
}

std::string csvHeader() {
  std::string header(files::kCsvByteOrderMark);
  files::appendCsvRow(header, {"keyword", "parent", "first_seen", "last_seen", "today", "total", "volume_day"});
  return header;
}

std::unique_ptr<ExportWriter> makeCsvWriter(CsvTarget target, std::string name) {
  return std::make_unique<CsvWriter>(std::move(target), std::move(name));
}

}  // namespace quorvane::library
