#pragma once

// Taking the keyword service's answers apart. Plain byte work, kept free of
// any toolkit so it can be tested, benchmarked and fuzzed on its own. The
// window reads answers as GBK texts; the batch companion reads them as UTF-8
// and passes Stepping::bytes, so a character that GBK lacks survives. Both cut
// at the same markers by the same rules.

#include <string_view>

#include "text/byte_text.h"

namespace quorvane {

// The markers around one recommended word.
inline constexpr std::string_view kWordStart = "{\"word\":\"";
inline constexpr std::string_view kWordEnd = "\",\"total\"";

// The markers around the two search-volume figures.
inline constexpr std::string_view kTodayLeft = "{\"biznum\":\"";
inline constexpr std::string_view kTodayRight = "\",\"totalnum\":\"";
inline constexpr std::string_view kTotalLeft = "\",\"totalnum\":\"";
inline constexpr std::string_view kTotalRight = "\"},\"success\":\"";

// Calls onWord(std::string_view) for each recommended word of the answer, in
// order: the bytes after each word marker up to the end marker. A piece after a
// word marker that lacks the end marker gives an empty word.
template <typename OnWord>
void forEachRecommendedWord(std::string_view answer, OnWord&& onWord,
                            Stepping stepping = Stepping::gbkCharacters) {
  bool beforeFirstWord = true;
  forEachTextPiece(
      answer, kWordStart,
      [&](std::string_view piece) {
        // Whatever stands before the first word marker is never a word.
        if (beforeFirstWord) {
          beforeFirstWord = false;
          return;
        }
        const std::size_t end = findTextOffset(piece, kWordEnd, 0, stepping);
        onWord(end == std::string_view::npos ? std::string_view{} : piece.substr(0, end));
      },
      stepping);
}

// The recommended words of a GBK answer, each followed by CR LF, as one text.
[[nodiscard]] Text extractWordList(std::string_view answer);

// The bytes between the first `left` and the first `right` after it; empty
// when either is missing. "#引号" (GBK) in a marker stands for a double quote.
[[nodiscard]] Text textBetween(std::string_view text, std::string_view left, std::string_view right,
                               Stepping stepping = Stepping::gbkCharacters);

}  // namespace quorvane
