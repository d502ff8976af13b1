#include "cli/counts_text.h"

#include <cstdio>

#include "i18n/translate.h"

namespace quorvane::cli {

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string signedWithThousands(std::int64_t value) {
  // Through the unsigned magnitude, so that the most negative figure has one.
  if (value >= 0) return withThousands(static_cast<std::uint64_t>(value));
  std::string text = withThousands(0 - static_cast<std::uint64_t>(value));
  text.insert(text.begin(), '-');
  return text;
}

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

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
  return i18n::_n("{0} keyword", "{0} keywords", keywords, withThousands(keywords)) + i18n::_(", ") +
         i18n::_n("{0} request", "{0} requests", requests, withThousands(requests)) + i18n::_(", ") +
         i18n::_f("{0} failed", withThousands(failures)) + i18n::_(", ") +
         i18n::_f("{0} s", oneDecimal(std::chrono::duration<double>(elapsed).count()));
}

}  // namespace quorvane::cli
