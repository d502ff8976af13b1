/*
 * Turns Unix seconds into local calendar fields through the platform's reentrant localtime, then
 * either formats them as text or converts them to a spreadsheet serial number through a civil-date
 * day count. daySerial parses a 'YYYY-MM-DD' day into the same serial without any time zone.
 * LocalDateTimeCache keeps the last second it converted, so that repeated moments skip the
 * conversion.
 */
#include "library/exchange/local_time.h"

#include <cstdio>
#include <ctime>

namespace quorvane::library {
namespace {

struct LocalFields {
  int year, month, day, hour, minute, second;
};

// tm_year counts from 1900 and tm_mon from 0, hence the corrections below; a moment the platform
// cannot convert gives an empty optional.
std::optional<LocalFields> localFields(std::int64_t unixSeconds) {
  const auto moment = static_cast<std::time_t>(unixSeconds);
  std::tm fields{};
#ifdef _WIN32
  if (localtime_s(&fields, &moment) != 0) return std::nullopt;
#else
  if (localtime_r(&moment, &fields) == nullptr) return std::nullopt;
#endif
  return LocalFields{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                     fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after
// H. Hinnant's days_from_civil.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as the end of the year before, so a leap day falls last in its
  // year. Trace for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080,
  // then 584388 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  // Subtracting 399 first makes the division floor for negative years, so years -400 to -1 fall in
  // era -1.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// 1899-12-30, the spreadsheet's day 0 (1900 date system, as Excel writes it).
constexpr std::int64_t kSerialEpoch = -25569;

// Empty text is not digits, so an empty field fails the day check.
bool isDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// Callers check the digits first and pass at most four, so the value cannot overflow.
int number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::string localDateTime(std::int64_t unixSeconds) {
  const auto fields = localFields(unixSeconds);
  if (!fields) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields->year, fields->month, fields->day,
                fields->hour, fields->minute, fields->second);
  return text;
}

std::optional<double> localDateTimeSerial(std::int64_t unixSeconds) {
  const auto fields = localFields(unixSeconds);
  if (!fields) return std::nullopt;
  // Subtracting the negative epoch adds 25569, so 1970-01-01 becomes serial 25569.
  const std::int64_t days = daysFromCivil(fields->year, static_cast<unsigned>(fields->month),
                                          static_cast<unsigned>(fields->day)) - kSerialEpoch;
  const int secondOfDay = fields->hour * 3600 + fields->minute * 60 + fields->second;
  // The time of day becomes the fraction: 12:00:00 is 43200 / 86400 = 0.5, so noon on 1970-01-01
  // gives 25569.5.
  return static_cast<double>(days) + secondOfDay / 86400.0;
}

std::optional<double> daySerial(std::string_view day) {
  // The fixed shape is checked before any digit is read, so the substr calls below stay within the
  // text.
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
  const std::string_view year = day.substr(0, 4);
  const std::string_view month = day.substr(5, 2);
  const std::string_view dayOfMonth = day.substr(8, 2);
  if (!isDigits(year) || !isDigits(month) || !isDigits(dayOfMonth)) return std::nullopt;
  const int m = number(month);
  const int d = number(dayOfMonth);
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return static_cast<double>(daysFromCivil(number(year), static_cast<unsigned>(m), static_cast<unsigned>(d)) -
                             kSerialEpoch);
}

// m_seconds starts empty, so the first call always converts. The returned reference holds only
// until a call with a different second replaces the text.
const std::string& LocalDateTimeCache::text(std::int64_t unixSeconds) {
  if (m_seconds != unixSeconds) {
    m_text = localDateTime(unixSeconds);
    m_seconds = unixSeconds;
  }
  return m_text;
}

}  // namespace quorvane::library
