// The readers of word-list files and their one UTF-8/GBK decision
// (code_page::EncodingCheck), each against a plain model. The readers differ
// only in what they make of the lines:
// - files::decodeSeeds: seeds and --exclude-file words;
// - library::readKeywordList: keyword lists to import (a file, read a block
//   at a time, line by line);
// - roots::parseWordList: the roots' dictionary and stop roots.
//
// Checks, by name:
// - "seeds differ from the model", "keyword list differs from the model",
//   "word list differs from the model": the reader's result (its lines, or
//   that it refused the file) against a model that decides the encoding with
//   a plain UTF-8 validator written out from the table of well-formed byte
//   sequences and a plain GBK rule (a lead byte 81..FE with a trail byte
//   40..7E or 80..FE; a character counts as known when it converts alone
//   to something other than '?'), then cuts lines by hand.
//
// Input: a mode byte, then the file. In token mode each byte picks a piece
// (a byte-order mark, UTF-8 and GBK characters, GBK pairs no character has,
// loose lead and trail bytes, line ends, blanks, '#', NUL, '?').

#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "files/word_list_file.h"
#include "fuzz_support.h"
#include "library/exchange/keyword_list.h"
#include "library/roots/word_list.h"
#include "service/code_page.h"
#include "text/keyword_key.h"

namespace quorvane::fuzz {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

constexpr std::string_view kTokens[] = {
    "\xEF\xBB\xBF",  // the byte-order mark
    "\xE4\xB8\xAD",  // 中 in UTF-8
    "\xD6\xD0",      // 中 in GBK
    "\xB0\xA1",      // 啊 in GBK
    "\xA2\xA0",      // a GBK pair no character has
    "\xAA\xA1",      // another, in a user-defined area
    "\x80",          // € in code page 936, a trail byte in UTF-8
    "\x81\x40",      // the first GBK pair
    "\xFE\xFE",      // the last
    "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC0\xAF",
    "\x81", "\xFF", "\xE4", "\xB8",
    "\n", "\r\n", "\r", " ", "\t", "#", "?", std::string_view("\0", 1), "a", "A", "\xEF\xBC\xA1",
};

bool wellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 < 0x80) {
      length = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

enum class Gbk { bad, unknownCharacter, good };

// Whether the converter has a character for one GBK sequence (the byte 80, or
// a lead and a trail byte), converting it alone. Each sequence is converted
// once and the answer kept: the inputs repeat the same few characters, and a
// conversion per character cost more than the readers under test.
bool knownCharacter(std::string_view sequence) {
  enum : std::uint8_t { notYet, known, unknown };
  static std::array<std::uint8_t, 0x10000> verdicts{};
  const auto lead = static_cast<unsigned char>(sequence[0]);
  // A pair's lead byte is 81 or more, so no pair shares an index with a byte.
  const std::size_t index = sequence.size() == 1 ? lead : (std::size_t{lead} << 8) | static_cast<unsigned char>(sequence[1]);
  if (verdicts[index] == notYet) verdicts[index] = gbkToUtf8(sequence) == "?" ? unknown : known;
  return verdicts[index] == known;
}

// The GBK characters of the text, and whether each is known to the
// converter, taken one character at a time.
Gbk gbkReading(std::string_view text) {
  Gbk result = Gbk::good;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (lead >= 0x81 && lead <= 0xFE) {
      if (i + 1 == text.size()) return Gbk::bad;
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE))) return Gbk::bad;
      length = 2;
    } else if (lead == 0xFF) {
      return Gbk::bad;
    }
    if (!knownCharacter(text.substr(i, length))) result = Gbk::unknownCharacter;
    i += length;
  }
  return result;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// The one rule of every reader: a NUL anywhere refuses the file; after a
// byte-order mark, UTF-8 or nothing; otherwise UTF-8, or GBK where every
// character is known.
std::optional<std::string> decodedModel(std::string_view file) {
  const bool bom = file.starts_with(kBom);
  if (bom) file.remove_prefix(kBom.size());
  if (file.find('\0') != std::string_view::npos) return std::nullopt;
  if (wellFormedUtf8(file)) return std::string(file);
  if (!bom && gbkReading(file) == Gbk::good) return gbkToUtf8(file);
  return std::nullopt;
}

// The seeds: lines trimmed of blanks; blank lines and '#' lines skipped.
std::optional<std::vector<std::string>> seedsModel(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  std::vector<std::string> seeds;
  for (const std::string_view line : linesOf(*utf8)) {
    const std::string_view seed = trimmed(line);
    if (!seed.empty() && seed.front() != '#') seeds.emplace_back(seed);
  }
  return seeds;
}

// The keyword list: lines trimmed, blank lines skipped, '#' lines kept.
std::optional<std::vector<std::string>> keywordListModel(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  std::vector<std::string> keywords;
  for (const std::string_view line : linesOf(*utf8)) {
    const std::string_view keyword = trimmed(line);
    if (!keyword.empty()) keywords.emplace_back(keyword);
  }
  return keywords;
}

// The word list: lines normalised as keys; empty ones and those starting
// with '#' skipped.
std::optional<std::vector<std::string>> wordListModel(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  std::vector<std::string> words;
  for (const std::string_view line : linesOf(*utf8)) {
    std::string word = text::normaliseKeyword(line);
    if (!word.empty() && word.front() != '#') words.push_back(std::move(word));
  }
  return words;
}

std::string describe(const std::optional<std::vector<std::string>>& lines) {
  if (!lines) return "refused";
  std::string out;
  for (const std::string& line : *lines) out += hex(line) + "| ";
  return out;
}

// One scratch file for the whole run, for the reader that takes a path: kept
// open, rewritten in place for each input, removed when the run ends. It
// lives in shared memory where there is some: on a disk, cutting a file short
// and writing it again makes the next close push it out to the device (ext4
// guards replaced files that way), which cost more than all the checks.
class ScratchFile {
 public:
  ScratchFile() {
    std::error_code ignored;
    const std::filesystem::path shared = "/dev/shm";
    const std::filesystem::path folder =
        std::filesystem::is_directory(shared, ignored) ? shared : std::filesystem::temp_directory_path();
    m_path = folder / ("quorvane-word-list-fuzz-" + std::to_string(getpid()));
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) fail("cannot create the scratch file", {{"path", m_path.string()}});
  }
  ~ScratchFile() {
    ::close(m_fd);
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // The file holds exactly `bytes` afterwards.
  const std::filesystem::path& holding(std::string_view bytes) const {
    const auto size = static_cast<off_t>(bytes.size());
    if (::pwrite(m_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(size) ||
        ::ftruncate(m_fd, size) != 0) {
      fail("cannot write the scratch file", {{"path", m_path.string()}});
    }
    return m_path;
  }

 private:
  std::filesystem::path m_path;
  int m_fd = -1;
};

std::optional<std::vector<std::string>> readKeywordListOf(std::string_view file) {
  static const ScratchFile scratch;
  std::vector<std::string> keywords;
  const std::string error = library::readKeywordList(scratch.holding(file), [&keywords](std::string_view keyword) {
    keywords.emplace_back(keyword);
    return true;
  });
  if (!error.empty()) return std::nullopt;
  return keywords;
}

}  // namespace
}  // namespace quorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::fuzz;

  FuzzInput input(data, size);
  const unsigned mode = input.takeByte();
  const std::string_view body = input.takeRest();
  std::string file;
  if ((mode & 1U) != 0) {
    for (const char byte : body) file += kTokens[static_cast<unsigned char>(byte) % std::size(kTokens)];
  } else {
    file = body;
  }

  const files::SeedsReading seeds = files::decodeSeeds(file);
  const std::optional<std::vector<std::string>> seedsRead =
      seeds.error.empty() ? std::optional(seeds.seeds) : std::nullopt;
  // Decoded once: the three models differ only in what they make of the lines.
  const std::optional<std::string> decoded = decodedModel(file);
  const auto seedsExpected = seedsModel(decoded);
  if (seedsRead != seedsExpected) {
    fail("seeds differ from the model",
         {{"file", hex(file)}, {"read", describe(seedsRead)}, {"model", describe(seedsExpected)}});
  }

  const auto keywordsRead = readKeywordListOf(file);
  const auto keywordsExpected = keywordListModel(decoded);
  if (keywordsRead != keywordsExpected) {
    fail("keyword list differs from the model",
         {{"file", hex(file)}, {"read", describe(keywordsRead)}, {"model", describe(keywordsExpected)}});
  }

  std::optional<std::vector<std::string>> wordsRead;
  try {
    wordsRead = roots::parseWordList(file);
  } catch (const roots::WordListError&) {
  }
  const auto wordsExpected = wordListModel(decoded);
  if (wordsRead != wordsExpected) {
    fail("word list differs from the model",
         {{"file", hex(file)}, {"read", describe(wordsRead)}, {"model", describe(wordsExpected)}});
  }
  return 0;
}
