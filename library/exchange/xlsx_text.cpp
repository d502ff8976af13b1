/*
 * Turns UTF-8 bytes into cell text for a workbook. Control bytes other than tab and newline,
 * U+FFFE, U+FFFF and any literal `_xHHHH_` are written as `_xHHHH_` escapes, and each malformed
 * sequence becomes U+FFFD. The text stops, with cut set, at the first character whose output would
 * pass kXlsxCellCharacters.
 */
#include "library/exchange/xlsx_text.h"

#include <cstdio>

#include "service/code_page_rules.h"

namespace quorvane::library {
namespace {

// Takes the place of each malformed sequence and counts as one character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// `_xHHHH_` at the start of `text`, in either case of hex digit.
bool startsWithEscape(std::string_view text) {
  if (text.size() < 7 || text[0] != '_' || (text[1] != 'x' && text[1] != 'X') || text[6] != '_') return false;
  for (std::size_t i = 2; i < 6; ++i) {
    if (!isHexDigit(text[i])) return false;
  }
  return true;
}

// Four uppercase hex digits: 0x01 becomes "_x0001_"; eight bytes hold the seven characters and the
// terminator.
void appendEscape(std::string& out, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "_x%04X_", value);
  out += escape;
}

}  // namespace

XlsxCellText xlsxCellText(std::string_view bytes) {
  XlsxCellText cell;
  cell.text.reserve(bytes.size());
  // Counted in what is written, an escape as its seven characters: the
  // workbook writer checks the limit on the text it is given.
  std::size_t characters = 0;
  // The count grows only when the addition fits, so an escape is never written in part.
  const auto fits = [&](std::size_t more) {
    if (characters + more > kXlsxCellCharacters) return false;
    characters += more;
    return true;
  };
  constexpr std::size_t kEscapeLength = 7;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    bool written = true;
    if (byte < 0x80) {
      if (byte < 0x20 && byte != '\t' && byte != '\n') {
        if ((written = fits(kEscapeLength))) appendEscape(cell.text, byte);
      } else if (byte == '_' && startsWithEscape(bytes.substr(i))) {
        if ((written = fits(kEscapeLength))) appendEscape(cell.text, '_');
      } else if ((written = fits(1))) {
        cell.text += static_cast<char>(byte);
      }
      ++i;
    } else {
      // The whole sequence is consumed, malformed or not, so the loop moves past it in one step.
      const code_page::Sequence sequence = code_page::utf8Sequence(bytes.substr(i));
      const std::string_view character = bytes.substr(i, sequence.length);
      i += sequence.length;
      if (!sequence.wellFormed) {
        if ((written = fits(1))) cell.text += kReplacement;
      } else if (character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF") {
        // U+FFFE and U+FFFF are written as _xFFFE_ and _xFFFF_.
        if ((written = fits(kEscapeLength))) appendEscape(cell.text, character.back() == '\xBE' ? 0xFFFEu : 0xFFFFu);
      } else if ((written = fits(1))) {
        cell.text += character;
      }
    }
    // Writing stops at the first character that does not fit; none after it is tried.
    if (!written) {
      cell.cut = true;
      break;
    }
  }
  return cell;
}

}  // namespace quorvane::library
