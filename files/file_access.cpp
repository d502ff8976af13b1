/*
 * Each helper picks its system call at compile time: on Windows the wide _wfopen, _setmode and
 * _commit, elsewhere fopen and fsync, with syncFolder doing nothing on Windows.
 */
#include "files/file_access.h"

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvane::files {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8OfPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  // Each char is widened on its own, which keeps an ASCII mode such as "rb" as L"rb".
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

void useBinaryMode([[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#endif
}

bool syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

// An empty path names the current folder, as for a file given without one; a folder that cannot be
// opened is skipped, and fsync's result is dropped.
void syncFolder([[maybe_unused]] const std::filesystem::path& folder) {
#ifndef _WIN32
  // NTFS keeps its directory entries in its journal; POSIX file systems want
  // the folder itself synced.
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  static_cast<void>(fsync(fd));
  close(fd);
#endif
}

}  // namespace quorvane::files
