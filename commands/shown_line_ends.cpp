/*
 * Maps command text to the text an edit box shows and back again: each CR LF pair becomes the
 * box's own line break, and a lone CR or LF becomes its visible symbol, so that fromShownLineEnds
 * can restore every byte. With BoxLineBreak::Lf, "a\r\nb\nc" shows as "a\nb", the LF symbol, "c",
 * and reads back as "a\r\nb\nc".
 */
#include "commands/shown_line_ends.h"

namespace quorvane {
namespace {

// U+240D and U+240A in UTF-8.
constexpr std::string_view kCarriageReturnSymbol = "\xE2\x90\x8D";
constexpr std::string_view kLineFeedSymbol = "\xE2\x90\x8A";

}  // namespace

std::string toShownLineEnds(std::string_view commandText, BoxLineBreak lineBreak) {
  const std::string_view lineEnd = lineBreak == BoxLineBreak::Lf ? "\n" : "\r\n";
  std::string shown;
  shown.reserve(commandText.size());
  for (std::size_t i = 0; i < commandText.size(); ++i) {
    const char c = commandText[i];
    // The pair is tested before the lone CR, so a CR followed by LF becomes one break rather than
    // a symbol followed by a stray LF.
    if (c == '\r' && i + 1 < commandText.size() && commandText[i + 1] == '\n') {
      shown += lineEnd;
      ++i;
    } else if (c == '\r') {
      shown += kCarriageReturnSymbol;
    } else if (c == '\n') {
      shown += kLineFeedSymbol;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string fromShownLineEnds(std::string_view shownText, BoxLineBreak lineBreak) {
  std::string text;
  text.reserve(shownText.size());
  for (std::size_t i = 0; i < shownText.size(); ++i) {
    const std::string_view rest = shownText.substr(i);
    if (rest.starts_with(kCarriageReturnSymbol)) {
      text += '\r';
      i += kCarriageReturnSymbol.size() - 1;
    } else if (rest.starts_with(kLineFeedSymbol)) {
      text += '\n';
      i += kLineFeedSymbol.size() - 1;
    } else if (shownText[i] == '\n' && lineBreak == BoxLineBreak::Lf) {
      // A box that breaks at LF alone gives every line end as LF.
      text += "\r\n";
    } else {
      text += shownText[i];
    }
  }
  return text;
}

}  // namespace quorvane
