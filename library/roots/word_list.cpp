/*
 * Decodes a word list's bytes to UTF-8 and splits them into lines, normalising each line as a
 * keyword and keeping the non-empty ones that do not start with '#'. readWordList adds the file
 * name to every failure. StopRoots keeps its words sorted and unique, so that contains can
 * binary-search them.
 */
#include "library/roots/word_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "i18n/translate.h"
#include "service/text_file_encoding.h"
#include "text/keyword_key.h"

namespace quorvane::roots {

std::vector<std::string> parseWordList(std::string_view bytes) {
  code_page::DecodedFile decoded = code_page::decodeTextFile(bytes);
  // A decoding failure rejects the whole list; no partial list is returned.
  if (!decoded.error.empty()) throw WordListError(std::move(decoded.error));
  std::vector<std::string> words;
  std::string_view rest = decoded.utf8;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    // Clamped so that the last line, with no newline after it, empties rest.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // A CRLF line ending loses its carriage return before normalisation.
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string word = text::normaliseKeyword(line);
    if (word.empty() || word.front() == '#') continue;
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> readWordList(const std::filesystem::path& file) {
  // A failed check is ignored, and opening the path then reports the error.
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    throw WordListError(i18n::_f("cannot read {0}: it is a folder", file.string()));
  }
  // Cleared so that a failed open reports its own errno, or the generic reason when it sets none.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw WordListError(i18n::_f("cannot read {0}: {1}", file.string(),
                                 error != 0 ? std::string(std::strerror(error)) : i18n::_("cannot open the file")));
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw WordListError(i18n::_f("cannot read {0}: {1}", file.string(), i18n::_("read error")));
  try {
    return parseWordList(bytes);
  } catch (const WordListError& error) {
    throw WordListError(i18n::_f("cannot read {0}: {1}", file.string(), error.what()));
  }
}

StopRoots StopRoots::defaults() { return fromWords(parseWordList(defaultStopRootsText())); }

StopRoots StopRoots::fromWords(std::vector<std::string> words) {
  StopRoots stopRoots;
  std::sort(words.begin(), words.end());
  // contains relies on this sorted, duplicate-free order.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  stopRoots.m_words = std::move(words);
  return stopRoots;
}

bool StopRoots::contains(std::string_view root) const {
  return std::binary_search(m_words.begin(), m_words.end(), root,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

}  // namespace quorvane::roots
