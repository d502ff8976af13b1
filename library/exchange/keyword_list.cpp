#include "library/exchange/keyword_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_access.h"
#include "service/code_page.h"
#include "service/text_file_encoding.h"

namespace quorvane::library {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kBlock = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Passes each line of the file (LF removed, a CR before it kept) to
// `onLine`, the byte-order mark dropped from the first; returns the system's
// reason when the file cannot be read. LF is one byte in both encodings, and
// never part of a longer character in either.
std::string forEachLine(const std::filesystem::path& path, const std::function<bool(std::string_view)>& onLine) {
  const File file(files::openFile(path, "rb"));
  if (!file) return std::strerror(errno);
  std::string pending;
  // Left unfilled: fread writes what it reads, and zeroing 64 KiB on every
  // pass is wasted work, the bulk of it on a short list.
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  bool first = true;
  for (;;) {
    const std::size_t n = std::fread(block.get(), 1, kBlock, file.get());
    if (n == 0) break;
    pending.append(block.get(), n);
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

// The file's encoding by the one rule, seen a line at a time, so that a big
// list is never held whole.
code_page::EncodingVerdict encodingOf(const std::filesystem::path& file) {
  code_page::EncodingCheck check;
  {
    // forEachLine drops the byte-order mark, which the rule must see.
    const File head(files::openFile(file, "rb"));
    char mark[3] = {};
    if (head && std::fread(mark, 1, sizeof mark, head.get()) == sizeof mark &&
        std::string_view(mark, sizeof mark) == kByteOrderMark) {
      check.look(kByteOrderMark);
    }
  }
  const std::string unreadable = forEachLine(file, [&](std::string_view line) {
    check.look(line);
    return !check.refused();
  });
  if (!unreadable.empty()) return {code_page::FileEncoding::utf8, unreadable};
  return check.verdict();
}

}  // namespace

std::string checkKeywordList(const std::filesystem::path& file) { return encodingOf(file).error; }

std::string readKeywordList(const std::filesystem::path& file,
                            const std::function<bool(std::string_view)>& onKeyword) {
  const code_page::EncodingVerdict found = encodingOf(file);
  if (!found.error.empty()) return found.error;
  const bool gbk = found.encoding == code_page::FileEncoding::gbk;

  std::string converted;
  return forEachLine(file, [&](std::string_view line) {
    std::string_view keyword = keywordOf(line);
    if (keyword.empty()) return true;
    if (gbk) {
      converted = gbkToUtf8(keyword);
      keyword = converted;
    }
    return onKeyword(keyword);
  });
}

}  // namespace quorvane::library
