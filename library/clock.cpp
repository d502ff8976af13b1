#include "library/clock.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace quorvane::library {
namespace {

bool isDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::int64_t nowSeconds() {
  if (const char* chosen = std::getenv("QUORVANE_NOW"); chosen != nullptr) {
    const std::string_view text = chosen;
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec == std::errc{} && end == text.data() + text.size() && !text.empty()) return seconds;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::string localDay() {
  if (const char* chosen = std::getenv("QUORVANE_TODAY"); chosen != nullptr && isDay(chosen)) return chosen;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char day[48];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return day;
}

}  // namespace quorvane::library
