#include <cerrno>
#include <cstring>

#include "i18n/translate.h"
#include "cli/console.h"
#include "cli/csv.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/local_time.h"

namespace quorvane::library {
namespace {

// Rows gather in memory and go out in blocks of this size.
constexpr std::size_t kBlock = 256 * 1024;

class CsvWriter final : public ExportWriter {
 public:
  CsvWriter(std::FILE* stream, std::string name) : m_stream(stream), m_name(std::move(name)) {
    m_buffer.reserve(kBlock + 4096);
    m_buffer = csvHeader();
  }

  void write(const ExportRow& row) override {
    appendRow(row);
    if (m_buffer.size() >= kBlock) flush();
  }

  void finish() override {
    putCsv(m_stream, m_name, m_buffer, true);
    m_buffer.clear();
  }

 private:
  void appendRow(const ExportRow& row) {
    using cli::appendCsvField;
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
      m_buffer += ",,";
    }
    m_buffer += "\r\n";
  }

  void flush() {
    putCsv(m_stream, m_name, m_buffer);
    m_buffer.clear();
  }

  std::FILE* m_stream;
  std::string m_name;
  std::string m_buffer;
  LocalDateTimeCache m_firstSeen;
  LocalDateTimeCache m_lastSeen;
};

}  // namespace

void putCsv(std::FILE* stream, const std::string& name, std::string_view bytes, bool last) {
  const auto fail = [&] { throw ExportError(i18n::_f("cannot write {0}: {1}", name, std::strerror(errno))); };
  if (!bytes.empty()) {
    if (stream == stdout && cli::standardOutput().toConsole()) {
      if (!cli::standardOutput().write(bytes)) fail();
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
      fail();
    }
  }
  if (last && std::fflush(stream) != 0) fail();
}

std::string csvHeader() {
  std::string header(cli::kCsvByteOrderMark);
  cli::appendCsvRow(header, {"keyword", "parent", "first_seen", "last_seen", "today", "total", "volume_day"});
  return header;
}

std::unique_ptr<ExportWriter> makeCsvWriter(std::FILE* stream, std::string name) {
  return std::make_unique<CsvWriter>(stream, std::move(name));
}

}  // namespace quorvane::library
