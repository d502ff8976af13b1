#include "win32/widget_text.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "service/code_page.h"
#include "text/shown_line_ends.h"

namespace quorvane {
namespace {

constexpr std::wstring_view kSoftBreak = L"\r\r\n";

// Every line longer than `longestLine` in pieces of that length, each but
// the last ended by a soft break. A line ends at LF, which the shown text
// holds only in CR LF.
std::wstring inPieces(std::wstring shown, std::size_t longestLine) {
  std::size_t lineLength = 0;
  const bool anyTooLong = std::ranges::any_of(shown, [&](wchar_t c) {
    lineLength = c == L'\n' ? 0 : lineLength + 1;
    return lineLength > longestLine;
  });
  if (!anyTooLong) return shown;

  std::wstring pieces;
  pieces.reserve(shown.size() + shown.size() / longestLine * kSoftBreak.size());
  lineLength = 0;
  for (const wchar_t c : shown) {
    // Not before the CR of a line end: the line ends there anyway.
    if (lineLength >= longestLine && c != L'\r' && !IS_LOW_SURROGATE(c)) {
      pieces += kSoftBreak;
      lineLength = 0;
    }
    pieces += c;
    lineLength = c == L'\n' ? 0 : lineLength + 1;
  }
  return pieces;
}

std::wstring withoutSoftBreaks(std::wstring_view widgetText) {
  std::wstring text;
  text.reserve(widgetText.size());
  std::size_t done = 0;
  for (std::size_t at = widgetText.find(kSoftBreak); at != std::wstring_view::npos;
       at = widgetText.find(kSoftBreak, done)) {
    text.append(widgetText.substr(done, at - done));
    done = at + kSoftBreak.size();
  }
  text.append(widgetText.substr(done));
  return text;
}

}  // namespace

std::string wideToUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3)) return {};
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring utf8ToWide(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

// Through UTF-8, so that GBK is converted by the one tested conversion of
// the service layer, which uses code page 936 explicitly.
Text toCommandText(std::wstring_view widgetText) {
  const std::string utf8 = widgetText.find(kSoftBreak) == std::wstring_view::npos
                               ? wideToUtf8(widgetText)
                               : wideToUtf8(withoutSoftBreaks(widgetText));
  return utf8ToGbk(fromShownLineEnds(utf8, BoxLineBreak::CrLf));
}

std::wstring toWidgetText(std::string_view commandText, std::size_t longestLine) {
  std::wstring shown = utf8ToWide(toShownLineEnds(gbkToUtf8(commandText), BoxLineBreak::CrLf));
  return longestLine > 0 ? inPieces(std::move(shown), longestLine) : shown;
}

}  // namespace quorvane
