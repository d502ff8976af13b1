/*
 * Turns a seed-keyword file, or standard input, into a list of keywords. readSeedsFile gathers the
 * raw bytes and hands them to decodeSeeds, which takes UTF-8 with or without a byte order mark and
 * otherwise tries GBK, giving a translated error when neither fits. The text is then cut into
 * lines, each trimmed of blanks and tabs, with empty lines and those starting with # left out.
 * isValidUtf8 checks the bytes one sequence at a time.
 */
#include "cli/word_list_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "i18n/translate.h"
#include "cli/platform.h"
#include "service/code_page.h"
#include "service/code_page_rules.h"

namespace quorvane::cli {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

std::string_view trimmedBlanks(std::string_view line) {
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // The npos check above guarantees a last non-blank exists; for "  ab " first is 2 and last is 3,
  // so the length is 2 and the result is "ab".
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

std::size_t countOf(std::string_view text, char c) {
  std::size_t n = 0;
  for (const char x : text) n += x == c ? 1 : 0;
  return n;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  // The code pages' own rule for one sequence: the shortest form only, no
  // surrogates, nothing past U+10FFFF.
  for (std::size_t i = 0; i < bytes.size();) {
    const code_page::Sequence sequence = code_page::utf8Sequence(bytes.substr(i));
    if (!sequence.wellFormed) return false;
    i += sequence.length;
  }
  return true;
}

SeedsReading decodeSeeds(std::string_view fileBytes) {
  SeedsReading reading;
  std::string utf8;
  // A file marked as UTF-8 must be UTF-8 throughout; it is not retried as GBK.
  if (fileBytes.starts_with(kUtf8ByteOrderMark)) {
    fileBytes.remove_prefix(kUtf8ByteOrderMark.size());
    if (!isValidUtf8(fileBytes)) {
      reading.error = i18n::_("it begins as UTF-8 but holds bytes that are not UTF-8");
      return reading;
    }
    utf8 = std::string(fileBytes);
  } else if (isValidUtf8(fileBytes)) {
    utf8 = std::string(fileBytes);
  } else {
    // UTF-16 and binary files hold NUL bytes, which neither UTF-8 text nor
    // GBK text does; GBK would turn them into nonsense keywords.
    if (fileBytes.find('\0') != std::string_view::npos) {
      reading.error = i18n::_("it is neither UTF-8 nor GBK text (UTF-16 or binary?)");
      return reading;
    }
    utf8 = gbkToUtf8(fileBytes);
    // The conversion writes '?' for every byte sequence GBK does not know.
    if (countOf(utf8, '?') != countOf(fileBytes, '?')) {
      reading.error = i18n::_("it is neither UTF-8 nor GBK text");
      return reading;
    }
  }

  std::string_view rest = utf8;
  while (!rest.empty()) {
    const auto lineFeed = rest.find('\n');
    std::string_view line = rest.substr(0, lineFeed);
    // A last line without a line feed is still taken, and a final line feed adds no empty line.
    rest = lineFeed == std::string_view::npos ? std::string_view{} : rest.substr(lineFeed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimmedBlanks(line);
    // The # test follows trimming, so an indented comment line is skipped too.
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
    // The open error's text is reported with no seeds.
    if (!opened) return {{}, std::strerror(errno)};
    file = opened.get();
  }
  char buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, n);
    // A short read means end of file or an error; ferror then tells which.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file)) return {{}, std::strerror(errno)};
  return decodeSeeds(bytes);
}

}  // namespace quorvane::cli
