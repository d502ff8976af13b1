#include "library/exchange/keyword_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/platform.h"
#include "i18n/translate.h"
#include "cli/word_list_file.h"
#include "service/code_page.h"

namespace quorvane::library {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kBlock = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

enum class Encoding { Utf8, Gbk };

std::size_t countOf(std::string_view text, char c) {
  std::size_t n = 0;
  for (const char x : text) n += x == c ? 1 : 0;
  return n;
}

// Passes each line of the file (LF removed, a CR before it kept) to
// `onLine`, the byte-order mark dropped from the first; returns the system's
// reason when the file cannot be read. LF is one byte in both encodings, and
// never part of a longer character in either.
std::string forEachLine(const std::filesystem::path& path, const std::function<bool(std::string_view)>& onLine) {
  const File file(cli::openFile(path, "rb"));
  if (!file) return std::strerror(errno);
  std::string pending;
  std::string block(kBlock, '\0');
  bool first = true;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
    if (n == 0) break;
    pending.append(block.data(), n);
    if (first && pending.size() >= kByteOrderMark.size()) {
      if (std::string_view(pending).starts_with(kByteOrderMark)) pending.erase(0, kByteOrderMark.size());
      first = false;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!onLine(std::string_view(pending).substr(start, end - start))) return {};
    }
    pending.erase(0, start);
  }
  if (std::ferror(file.get())) return std::strerror(errno);
  if (first && std::string_view(pending).starts_with(kByteOrderMark)) pending.erase(0, kByteOrderMark.size());
  if (!pending.empty()) onLine(pending);
  return {};
}

std::string_view keywordOf(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

struct ListEncoding {
  Encoding encoding = Encoding::Utf8;
  std::string error;
};

// UTF-8 when every line is; otherwise GBK, when every line converts without
// a '?' of its own (UTF-16 and binary files hold NULs, which neither holds).
ListEncoding encodingOf(const std::filesystem::path& file) {
  bool utf8 = true;
  bool gbk = true;
  bool startsWithMark = false;
  {
    const File head(cli::openFile(file, "rb"));
    char mark[3] = {};
    if (head && std::fread(mark, 1, sizeof mark, head.get()) == sizeof mark) {
      startsWithMark = std::string_view(mark, sizeof mark) == kByteOrderMark;
    }
  }
  ListEncoding found;
  found.error = forEachLine(file, [&](std::string_view line) {
    if (utf8 && !cli::isValidUtf8(line)) utf8 = false;
    if (gbk && (startsWithMark || line.find('\0') != std::string_view::npos ||
                countOf(gbkToUtf8(line), '?') != countOf(line, '?'))) {
      gbk = false;
    }
    return utf8 || gbk;
  });
  if (!found.error.empty()) return found;
  if (!utf8 && startsWithMark) {
    found.error = i18n::_("it begins as UTF-8 but holds bytes that are not UTF-8");
  } else if (!utf8 && !gbk) {
    found.error = i18n::_("it is neither UTF-8 nor GBK text");
  }
  found.encoding = utf8 ? Encoding::Utf8 : Encoding::Gbk;
  return found;
}

}  // namespace

std::string checkKeywordList(const std::filesystem::path& file) { return encodingOf(file).error; }

std::string readKeywordList(const std::filesystem::path& file,
                            const std::function<bool(std::string_view)>& onKeyword) {
  const ListEncoding found = encodingOf(file);
  if (!found.error.empty()) return found.error;
  const Encoding encoding = found.encoding;

  std::string converted;
  return forEachLine(file, [&](std::string_view line) {
    std::string_view keyword = keywordOf(line);
    if (keyword.empty()) return true;
    if (encoding == Encoding::Gbk) {
      converted = gbkToUtf8(keyword);
      keyword = converted;
    }
    return onKeyword(keyword);
  });
}

}  // namespace quorvane::library
