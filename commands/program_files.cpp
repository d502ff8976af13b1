#include "commands/program_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#include "text/line_reader.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvane {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

std::FILE* openFile(const std::filesystem::path& path, bool forWriting) {
#ifdef _WIN32
  return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

// Flushes to the disk, not only to the system: the rename that follows must
// not put in place a file whose bytes a crash could still lose.
bool syncToDisk(std::FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return ::fsync(fileno(file)) == 0;
#endif
}

// Puts `from` in place of `to`, replacing it if it exists, in one step (the
// standard library does so on Windows too, through MoveFileExW).
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return !error;
}

bool writeAll(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// A name for the new file beside `path` that no other Save of this or
// another running copy of the program picks at the same moment.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path temporary = path;
  temporary += ".new-" + std::to_string(stamp) + "-" + std::to_string(counter++);
  return temporary;
}

}  // namespace

std::filesystem::path programFile(const std::filesystem::path& directory, std::string_view name) {
  // A program in a drive's root directory has the drive alone ("C:") as its
  // directory; joined without a separator, "C:a.txt" would name a file in
  // that drive's current directory instead.
  if (!directory.empty() && directory == directory.root_name()) {
    std::filesystem::path root = directory;
    root += std::filesystem::path::preferred_separator;
    return root / std::filesystem::path(std::string(name));
  }
  return directory / std::filesystem::path(std::string(name));
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = openFile(path, true);
  if (file == nullptr) return false;
  const bool written = writeAll(file, bytes);
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

bool replaceWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary = temporaryBeside(path);
  std::FILE* file = openFile(temporary, true);
  if (file == nullptr) return false;
  const bool written = writeAll(file, bytes) && syncToDisk(file);
  const bool closed = std::fclose(file) == 0;
  if (written && closed && replaceFile(temporary, path)) return true;
  std::error_code error;
  std::filesystem::remove(temporary, error);
  return false;
}

FileHandle openForReading(const std::filesystem::path& path) { return FileHandle(openFile(path, false)); }

std::optional<std::string_view> FileLineSource::next() {
  for (;;) {
    const std::string_view rest = std::string_view(m_buffer).substr(m_position);
    if (const std::optional<LineCut> cut = cutLine(rest, m_atEnd)) {
      m_position += cut->consumed;
      return cut->line;
    }
    if (m_atEnd) return std::nullopt;
    refill();
  }
}

void FileLineSource::refill() {
  m_buffer.erase(0, m_position);
  m_position = 0;
  // A line longer than a block is joined across reads; growing the read with
  // the held bytes keeps the rescans of a long line linear in total.
  const std::size_t kept = m_buffer.size();
  const std::size_t block = std::max(kReadBlock, kept);
  m_buffer.resize(kept + block);
  const std::size_t got = std::fread(m_buffer.data() + kept, 1, block, m_file);
  m_buffer.resize(kept + got);
  if (got == 0) m_atEnd = true;
}

std::optional<std::string_view> MemoryLineSource::next() {
  const std::optional<LineCut> cut = cutLine(m_rest, true);
  if (!cut) return std::nullopt;
  m_rest.remove_prefix(cut->consumed);
  return cut->line;
}

}  // namespace quorvane
