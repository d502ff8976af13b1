/*
 * Converts the core's UTF-8 texts to the UTF-16 that the controls take, and builds file-dialog
 * filters from type captions.
 */
#include "win32/library_window/shown_text.h"

#include "win32/widget_text.h"

namespace quorvane {

std::wstring wide(std::string_view utf8) { return utf8ToWide(utf8); }

std::wstring dialogFilter(const std::vector<std::string_view>& types) {
  std::wstring filter;
  for (const std::string_view type : types) {
    const std::wstring shown = wide(type);
    // The last parentheses count, so "x (y) (*.db)" matches "*.db"; with no such pair, every file
    // matches.
    const std::size_t open = shown.rfind(L'(');
    const std::size_t close = shown.rfind(L')');
    std::wstring patterns = open != std::wstring::npos && close != std::wstring::npos && close > open
                                ? shown.substr(open + 1, close - open - 1)
                                : L"*";
    // The dialog separates patterns with semicolons: "*.db *.sqlite" becomes "*.db;*.sqlite".
    for (wchar_t& c : patterns) {
      if (c == L' ') c = L';';
    }
    filter += shown;
    filter += L'\0';
    filter += patterns;
    filter += L'\0';
  }
  filter += L'\0';
  return filter;
}

}  // namespace quorvane
