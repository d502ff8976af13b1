#include "win32/library_window/shown_text.h"

#include <cstdio>

#include "library_window/texts.h"
#include "win32/widget_text.h"

namespace quorvane {

namespace texts = library_window::texts;

std::wstring wide(std::string_view utf8) { return utf8ToWide(utf8); }

std::wstring grouped(std::int64_t number) {
  const bool negative = number < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  std::wstring digits;
  int count = 0;
  do {
    if (count > 0 && count % 3 == 0) digits.insert(digits.begin(), L',');
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
    magnitude /= 10;
    ++count;
  } while (magnitude > 0);
  return negative ? L"-" + digits : digits;
}

std::wstring statusLine(const library_window::RowCounts& counts) {
  std::wstring line = wide(texts::kStatusInLibrary) + grouped(static_cast<std::int64_t>(counts.inLibrary)) +
                      wide(texts::kStatusShown) + grouped(static_cast<std::int64_t>(counts.shown)) +
                      wide(texts::kStatusHidden) + grouped(static_cast<std::int64_t>(counts.hidden)) +
                      wide(texts::kStatusEnd);
  if (counts.loading) line = wide(texts::kLoading) + L"  " + line;
  return line;
}

std::wstring progressLine(const library_window::MiningProgress& progress) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(progress.elapsed).count() / 100;
  wchar_t seconds[32];
  std::swprintf(seconds, 32, L"%lld.%lld", static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
  std::wstring line =
      wide(texts::kProgressKeywords) + L" " + grouped(static_cast<std::int64_t>(progress.keywords)) + L"  " +
      wide(texts::kProgressRequests) + L" " + grouped(static_cast<std::int64_t>(progress.requests)) + L"  " +
      wide(texts::kProgressFailed) + L" " + grouped(static_cast<std::int64_t>(progress.failed)) + L"  " +
      wide(texts::kProgressElapsed) + L" " + seconds + L" " + wide(texts::kSeconds);
  // While the service pushes back: what it refused, the rate it brought the
  // run down to.
  if (progress.refusals > 0) {
    line += L"  " + wide(texts::kProgressRefused) + L" " + grouped(static_cast<std::int64_t>(progress.refusals));
  }
  if (progress.slowedTo) {
    wchar_t rate[32];
    std::swprintf(rate, 32, L"%.1f", *progress.slowedTo);
    line += L"  " + wide(texts::kSlowedTo) + L" " + rate + L" " + wide(texts::kPerSecond);
  }
  return line;
}

std::wstring dialogFilter(const std::vector<std::string_view>& types) {
  std::wstring filter;
  for (const std::string_view type : types) {
    const std::wstring shown = wide(type);
    const std::size_t open = shown.rfind(L'(');
    const std::size_t close = shown.rfind(L')');
    std::wstring patterns = open != std::wstring::npos && close != std::wstring::npos && close > open
                                ? shown.substr(open + 1, close - open - 1)
                                : L"*";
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

std::vector<std::string> nonEmptyLines(std::wstring_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view line = text.substr(start, end - start);
    while (!line.empty() && (line.front() == L' ' || line.front() == L'\t' || line.front() == 0x3000)) {
      line.remove_prefix(1);
    }
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\t' || line.back() == 0x3000)) {
      line.remove_suffix(1);
    }
    if (!line.empty()) lines.push_back(wideToUtf8(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace quorvane
