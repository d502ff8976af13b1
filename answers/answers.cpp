#include "answers/answers.h"

namespace quorvane {

namespace {

// "#引号" in GBK: lets a marker carry a double quote where writing one is awkward.
constexpr std::string_view kQuotePlaceholder = "\x23\xD2\xFD\xBA\xC5";

}  // namespace

Text extractWordList(std::string_view answer) {
  Text result;
  // Each line (word plus CR LF) is no longer than the marker before it plus
  // its piece, so the answer bounds the result: one allocation instead of a
  // string that keeps growing on large answers.
  const std::size_t firstMarker = findTextOffset(answer, kWordStart, 0);
  if (firstMarker == std::string_view::npos) {
    return result;
  }
  result.reserve(answer.size() - firstMarker);
  forEachRecommendedWord(answer, [&result](std::string_view word) {
    result += word;
    result += "\r\n";
  });
  return result;
}

Text textBetween(std::string_view text, std::string_view left, std::string_view right,
                 Stepping stepping) {
  const Text leftMarker = replaceText(left, kQuotePlaceholder, "\"");
  const Text rightMarker = replaceText(right, kQuotePlaceholder, "\"");
  std::int32_t valueStart = findText(text, leftMarker, 1, stepping);
  // Without the left marker there is nothing between: no need to scan the
  // text a second time for the right one.
  if (valueStart == -1) {
    return {};
  }
  valueStart += textLength(leftMarker);
  // Looking for the right marker only after the left one skips an earlier
  // occurrence of it.
  const std::int32_t valueEnd = findText(text, rightMarker, valueStart, stepping);
  if (valueEnd == -1) {
    return {};
  }
  return midText(text, valueStart, valueEnd - valueStart);
}

}  // namespace quorvane
