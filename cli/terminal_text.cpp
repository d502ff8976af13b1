#include "cli/terminal_text.h"

#include "files/counts_text.h"
#include "i18n/translate.h"

namespace quorvane::cli {

std::size_t displayColumns(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    // Three-byte UTF-8 from U+1000 on and four-byte sequences: near enough
    // the wide characters (CJK, full-width forms) a terminal gives two
    // columns; the texts shown are ASCII and Chinese.
    width += byte >= 0xE1 ? 2 : 1;
  }
  return width;
}

std::string paddedTo(std::string_view text, std::size_t columns, bool right) {
  const std::size_t width = displayColumns(text);
  if (width >= columns) return std::string(text);
  const std::string blanks(columns - width, ' ');
  return right ? blanks + std::string(text) : std::string(text) + blanks;
}

std::string summaryLine(std::uint64_t keywords, std::uint64_t requests, std::uint64_t failures,
                        std::chrono::steady_clock::duration elapsed) {
  using files::oneDecimal;
  using files::withThousands;
  return i18n::_n("{0} keyword", "{0} keywords", keywords, withThousands(keywords)) + i18n::_(", ") +
         i18n::_n("{0} request", "{0} requests", requests, withThousands(requests)) + i18n::_(", ") +
         i18n::_f("{0} failed", withThousands(failures)) + i18n::_(", ") +
         i18n::_f("{0} s", oneDecimal(std::chrono::duration<double>(elapsed).count()));
}

}  // namespace quorvane::cli
