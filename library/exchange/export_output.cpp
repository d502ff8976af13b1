/*
 * Sends an export to standard output, or to a file named as the target plus ".part" that only
 * complete() renames onto the target. An empty partial path, as the default constructor leaves it,
 * means standard output in every method. checkWritable or openForCsv create the partial file,
 * complete closes and renames it, and the destructor deletes it unless m_done is set.
 */
#include "library/exchange/export_output.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/export_writer.h"

namespace quorvane::library {

namespace fs = std::filesystem;

ExportOutput::ExportOutput(fs::path target) : m_target(std::move(target)) {
  m_partial = m_target;
  m_partial += ".part";
}

ExportOutput::~ExportOutput() {
  m_file.reset();
  if (!m_partial.empty() && !m_done) {
    std::error_code ignored;
    fs::remove(m_partial, ignored);
  }
}

void ExportOutput::checkWritable(const std::string& name) {
  std::unique_ptr<std::FILE, FileCloser> file(files::openFile(m_partial, "wb"));
  if (!file) throw ExportError(i18n::_f("cannot write {0}: {1}", name, std::strerror(errno)));
}

std::FILE* ExportOutput::openForCsv(const std::string& name) {
  if (m_partial.empty()) {
    files::useBinaryMode(stdout);
    return stdout;
  }
  m_file.reset(files::openFile(m_partial, "wb"));
  if (!m_file) throw ExportError(i18n::_f("cannot write {0}: {1}", name, std::strerror(errno)));
  return m_file.get();
}

void ExportOutput::complete(const std::string& name) {
  // release() hands the stream to fclose so the deleter cannot close it a second time; a failed
  // close throws before the rename, leaving the target as it was.
  if (m_file && std::fclose(m_file.release()) != 0) {
    throw ExportError(i18n::_f("cannot write {0}: {1}", name, std::strerror(errno)));
  }
  if (m_partial.empty()) return;
  std::error_code error;
  fs::rename(m_partial, m_target, error);
  if (error) throw ExportError(i18n::_f("cannot write {0}: {1}", name, error.message()));
  m_done = true;
}

bool endsWithXlsx(std::string_view name) {
  if (name.size() < 5) return false;
  std::string extension(name.substr(name.size() - 5));
  // Lowercases ASCII letters only, so "A.XLSX" matches too.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return extension == ".xlsx";
}

}  // namespace quorvane::library
