/*
 * Writes the batch CSV and throws OutputError, naming the output and the system's error text, when
 * a write, sync or close fails. The header helpers and isReplaceableOutput share one header start,
 * so a file is recognised as this program's by its first bytes.
 */
#include "batch/csv_output.h"

#include <cerrno>
#include <cstring>

#include "files/csv.h"
#include "files/file_access.h"
#include "i18n/translate.h"

namespace quorvane::batch {

using i18n::_f;

void CsvOutput::write(const std::string& bytes) {
  if (!m_text.write(bytes)) throw OutputError(_f("cannot write {0}: {1}", m_name, std::strerror(errno)));
}

void CsvOutput::sync() {
  if (m_owned && !files::syncFile(m_stream)) {
    throw OutputError(_f("cannot write {0}: {1}", m_name, std::strerror(errno)));
  }
}

void CsvOutput::close() {
  // release() hands the handle to fclose, so the destructor never closes it again, and a later
  // sync or close finds m_owned empty and does nothing.
  if (m_owned && std::fclose(m_owned.release()) != 0) {
    throw OutputError(_f("cannot write {0}: {1}", m_name, std::strerror(errno)));
  }
}

void appendHeaderStart(std::string& out) {
  out += files::kCsvByteOrderMark;
  out += "keyword,depth,parent";
}

bool isReplaceableOutput(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, CsvOutput::FileCloser> file(files::openFile(path, "rb"));
  if (!file) return false;
  std::string header;
  appendHeaderStart(header);
  std::string start(header.size(), '\0');
  const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
  return got == 0 || (got == start.size() && start == header);
}

void appendHeader(std::string& out, bool volumes) {
  out += files::kCsvByteOrderMark;
  if (volumes) {
    files::appendCsvRow(out, {"keyword", "depth", "parent", "today", "total"});
  } else {
    files::appendCsvRow(out, {"keyword", "depth", "parent"});
  }
}

}  // namespace quorvane::batch
