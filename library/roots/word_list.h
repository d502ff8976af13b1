#pragma once

// Word lists the user edits: the user dictionary (--words) and the stop roots
// (--stop-roots). One word a line, in UTF-8 or GBK (a file that is not valid
// UTF-8 is read as GBK), a UTF-8 byte-order mark allowed; each word is
// normalised as keywords are. Empty lines and lines that start with '#' are
// skipped ('#' cannot be part of a word: it separates words). Text that is
// neither UTF-8 nor GBK (UTF-16, a binary file) is refused with WordListError.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::roots {

class WordListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[nodiscard]] std::vector<std::string> parseWordList(std::string_view bytes);

// Throws WordListError ("cannot read FILE: reason") when the file cannot be
// read or holds no UTF-8 or GBK text.
[[nodiscard]] std::vector<std::string> readWordList(const std::filesystem::path& file);

// The roots that carry no topic (怎么, 多少钱, 哪个好, ...), left out of roots
// and groups. The default list is data/stop_roots.txt, compiled in; the
// program ships the same file for users to copy and edit.
class StopRoots {
 public:
  [[nodiscard]] static StopRoots defaults();
  [[nodiscard]] static StopRoots fromWords(std::vector<std::string> words);

  [[nodiscard]] bool contains(std::string_view root) const;
  [[nodiscard]] std::size_t size() const { return m_words.size(); }

 private:
  std::vector<std::string> m_words;  // sorted, unique
};

// The text of data/stop_roots.txt.
[[nodiscard]] std::string_view defaultStopRootsText();

}  // namespace quorvane::roots
