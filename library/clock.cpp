/*
 * Supplies the library's clock and calendar. nowSeconds and localDay read the system clock unless
 * QUORVANE_NOW or QUORVANE_TODAY holds a value of the right form. localTimeZone pairs the zone's
 * IANA name with the current offset from UTC in minutes. The name comes from TZ when TZ is set,
 * otherwise (outside Windows) from where /etc/localtime links. The offset comes from breaking the
 * same instant down as local time and as UTC.
 */
#include "library/clock.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <string_view>

namespace quorvane::library {
namespace {

bool isDay(std::string_view text) {
  // Only the shape is checked: digits in eight places and hyphens at positions 4 and 7. Month and
  // day ranges are not checked.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Only names of the IANA form: letters, digits and "/_-+", such as
// "America/Argentina/Buenos_Aires"; a POSIX rule ("CST-8") or a path is none.
bool isZoneName(std::string_view name) {
  // Empty names, names over 64 bytes, absolute paths and any name containing ".." are all refused
  // before the characters are checked.
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.find("..") != std::string_view::npos) {
    return false;
  }
  bool letter = false;
  for (const char c : name) {
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    letter = letter || alpha;
    if (!alpha && !(c >= '0' && c <= '9') && c != '/' && c != '_' && c != '-' && c != '+') return false;
  }
  // A name needs at least one letter and a slash, so "Europe/Paris" passes while "EST5EDT" and
  // "GMT" fail; "UTC" alone is also allowed.
  return (letter && name.find('/') != std::string_view::npos) || name == "UTC";
}

std::string zoneName() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr) {
    std::string_view name = tz;
    // POSIX allows a ':' before a zone name in TZ, so the ':' is dropped before the check.
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    // A TZ that is set but is not an accepted name gives an empty name; /etc/localtime is then not
    // consulted.
    return isZoneName(name) ? std::string(name) : std::string();
  }
#ifdef _WIN32
  // On Windows no zone name is looked up, so only the offset is known there.
  return {};
#else
  std::error_code error;
  const std::string target = std::filesystem::read_symlink("/etc/localtime", error).generic_string();
  constexpr std::string_view kZoneInfo = "zoneinfo/";
  const std::size_t at = target.rfind(kZoneInfo);
  // If /etc/localtime is not a symlink, or its target has no "zoneinfo/", there is no name.
  if (error || at == std::string::npos) return {};
  // The name is the text after the last "zoneinfo/": "/usr/share/zoneinfo/Asia/Shanghai" gives
  // "Asia/Shanghai".
  const std::string name = target.substr(at + kZoneInfo.size());
  return isZoneName(name) ? name : std::string();
#endif
}

}  // namespace

std::int64_t nowSeconds() {
  if (const char* chosen = std::getenv("QUORVANE_NOW"); chosen != nullptr) {
    const std::string_view text = chosen;
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Only a whole decimal integer is taken; a value such as "12x", or an empty one, falls back to
    // the real clock.
    if (ec == std::errc{} && end == text.data() + text.size() && !text.empty()) return seconds;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::string localDay() {
  // QUORVANE_TODAY is used only when isDay accepts its form.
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

TimeZone localTimeZone() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
#ifdef _WIN32
  localtime_s(&local, &now);
  gmtime_s(&utc, &now);
#else
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
#endif
  // Both broken down as if they were UTC: their difference is the offset.
  utc.tm_isdst = 0;
  local.tm_isdst = 0;
#ifdef _WIN32
  const auto seconds = _mkgmtime(&local) - _mkgmtime(&utc);
#else
  const auto seconds = timegm(&local) - timegm(&utc);
#endif
  // The difference is local minus UTC, so zones east of UTC are positive. Division truncates
  // toward zero: -12600 seconds gives -210 minutes.
  return TimeZone{zoneName(), static_cast<int>(seconds / 60)};
}

}  // namespace quorvane::library
