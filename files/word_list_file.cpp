/*
 * Reads the seeds file's bytes whole, from a file or standard input, converts them to UTF-8
 * through decodeTextFile and splits the result into trimmed, non-comment lines. decodeSeeds also
 * serves callers that already hold the bytes; each call returns either the seeds or an error,
 * never both.
 */
#include "files/word_list_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_access.h"

namespace quorvane::files {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmedBlanks(std::string_view line) {
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // Given a first non-blank, a last non-blank exists at or after it, so the length is at least
  // one: for "  ab " first is 2 and last is 3, giving "ab".
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

SeedsReading decodeSeeds(std::string_view fileBytes) {
  SeedsReading reading;
  code_page::DecodedFile decoded = code_page::decodeTextFile(fileBytes);
  if (!decoded.error.empty()) {
    reading.error = std::move(decoded.error);
    return reading;
  }
  const std::string& utf8 = decoded.utf8;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const auto lineFeed = rest.find('\n');
    std::string_view line = rest.substr(0, lineFeed);
    rest = lineFeed == std::string_view::npos ? std::string_view{} : rest.substr(lineFeed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimmedBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    reading.seeds.emplace_back(line);
  }
  return reading;
}

SeedsReading readSeedsFile(const std::string& path) {
  std::string bytes;
  const bool fromStandardInput = path == "-";
  std::unique_ptr<std::FILE, FileCloser> opened;
  std::FILE* file = stdin;
  if (fromStandardInput) {
    useBinaryMode(stdin);
  } else {
    opened.reset(openFile(pathFromUtf8(path), "rb"));
    if (!opened) return {{}, std::strerror(errno)};
    file = opened.get();
  }
  char buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, n);
    // A short read means end of file or an error; ferror below tells them apart.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file)) return {{}, std::strerror(errno)};
  return decodeSeeds(bytes);
}

}  // namespace quorvane::files
