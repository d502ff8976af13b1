#include "win32/widget_text.h"

#include <windows.h>

#include <limits>

#include "commands/shown_line_ends.h"
#include "service/code_page.h"

namespace quorvane {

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
  return utf8ToGbk(fromShownLineEnds(wideToUtf8(widgetText), BoxLineBreak::CrLf));
}

std::wstring toWidgetText(std::string_view commandText) {
  return utf8ToWide(toShownLineEnds(gbkToUtf8(commandText), BoxLineBreak::CrLf));
}

}  // namespace quorvane
