#include "text/shown_line_ends.h"

namespace quorvane {
namespace {

// U+240D and U+240A in UTF-8.
constexpr std::string_view kCarriageReturnSymbol = "\xE2\x90\x8D";
constexpr std::string_view kLineFeedSymbol = "\xE2\x90\x8A";

}  // namespace

// Both directions copy the runs between the bytes they rewrite whole: the
// results box may hold hundreds of thousands of lines.

std::string toShownLineEnds(std::string_view commandText, BoxLineBreak lineBreak) {
  const std::string_view lineEnd = lineBreak == BoxLineBreak::Lf ? "\n" : "\r\n";
  std::string shown;
  shown.reserve(commandText.size());
  std::size_t done = 0;
  for (std::size_t at = commandText.find_first_of("\r\n"); at != std::string_view::npos;
       at = commandText.find_first_of("\r\n", done)) {
    shown.append(commandText.substr(done, at - done));
    if (commandText[at] == '\r' && at + 1 < commandText.size() && commandText[at + 1] == '\n') {
      shown += lineEnd;
      done = at + 2;
    } else {
      shown += commandText[at] == '\r' ? kCarriageReturnSymbol : kLineFeedSymbol;
      done = at + 1;
    }
  }
  shown.append(commandText.substr(done));
  return shown;
}

std::string fromShownLineEnds(std::string_view shownText, BoxLineBreak lineBreak) {
  // Both symbols begin with the byte 0xE2; a box that breaks at LF alone also
  // turns every LF back into CR LF.
  const std::string_view rewritten = lineBreak == BoxLineBreak::Lf ? std::string_view("\xE2\n", 2) : "\xE2";
  std::string text;
  text.reserve(shownText.size());
  std::size_t done = 0;
  for (std::size_t at = shownText.find_first_of(rewritten); at != std::string_view::npos;
       at = shownText.find_first_of(rewritten, done)) {
    text.append(shownText.substr(done, at - done));
    const std::string_view rest = shownText.substr(at);
    if (rest.starts_with(kCarriageReturnSymbol)) {
      text += '\r';
      done = at + kCarriageReturnSymbol.size();
    } else if (rest.starts_with(kLineFeedSymbol)) {
      text += '\n';
      done = at + kLineFeedSymbol.size();
    } else if (rest.front() == '\n') {
      text += "\r\n";
      done = at + 1;
    } else {
      text += rest.front();
      done = at + 1;
    }
  }
  text.append(shownText.substr(done));
  return text;
}

}  // namespace quorvane
