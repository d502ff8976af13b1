#pragma once

// The files the program keeps next to itself: their names, the whole-file
// writes and the line sources the keyword table is read from.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_text.h"

namespace quorvane {

// The scratch file every Query writes and reads back.
inline constexpr std::string_view kScratchFile = "a.txt";
// The result file of Save.
inline constexpr std::string_view kResultFile = "b.txt";
// The product's web page, shipped with the program.
inline constexpr std::string_view kProductPage = "about.html";

// `directory`, one separator, `name`.
[[nodiscard]] std::filesystem::path programFile(const std::filesystem::path& directory, std::string_view name);

// Creates or truncates `path` and writes `bytes`; true when every byte was
// written and the file closed cleanly. A failure part-way leaves what was
// written.
[[nodiscard]] bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Puts a file holding exactly `bytes` in place of `path`: the bytes go to a
// new file beside it first, which replaces `path` (a symbolic link itself,
// never its target) only once every byte is written. On any failure `path`
// stays as it was and the new file is removed. True on success.
[[nodiscard]] bool replaceWholeFile(const std::filesystem::path& path, std::string_view bytes);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens an existing file for reading in binary; null when it cannot be.
[[nodiscard]] FileHandle openForReading(const std::filesystem::path& path);

// Lines from a file, read a block at a time so that a file of any size is
// read in bounded memory and a line of any length is joined across blocks.
// The line rules are cutLine's.
class FileLineSource {
 public:
  explicit FileLineSource(std::FILE* file) : m_file(file) {}

  // The next line, or nothing at the end of the file. A read error counts as
  // the end, so every call advances or ends. The view lives until the next call.
  [[nodiscard]] std::optional<std::string_view> next();

 private:
  void refill();

  std::FILE* m_file;
  std::string m_buffer;
  std::size_t m_position = 0;
  bool m_atEnd = false;
};

// Lines from bytes already in memory, by the same rules.
class MemoryLineSource {
 public:
  explicit MemoryLineSource(std::string_view bytes) : m_rest(bytes) {}

  [[nodiscard]] std::optional<std::string_view> next();

 private:
  std::string_view m_rest;
};

// A file that cannot be opened: no lines.
struct NoLines {
  [[nodiscard]] static std::optional<std::string_view> next() { return std::nullopt; }
};

}  // namespace quorvane
