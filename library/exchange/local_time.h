#pragma once

// Moments and days as the export writes them. The library keeps moments as
// Unix seconds and volume days as local calendar days ('YYYY-MM-DD'); the
// export shows moments in local time too, 'YYYY-MM-DD HH:MM:SS', so that a
// keyword first seen late in the evening shows the same day as the volume
// figures asked at that moment, and spreadsheet programs read the text as a
// date and time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::library {

// 'YYYY-MM-DD HH:MM:SS' in local time; empty when the moment has no local
// time (out of the system's range).
[[nodiscard]] std::string localDateTime(std::int64_t unixSeconds);

// The same moment as a spreadsheet date-time serial number: days since
// 1899-12-30, the time of day as the fraction.
[[nodiscard]] std::optional<double> localDateTimeSerial(std::int64_t unixSeconds);

// The day 'YYYY-MM-DD' as a spreadsheet date serial number; nothing when the
// text is not such a day.
[[nodiscard]] std::optional<double> daySerial(std::string_view day);

// Converting consecutive rows' moments costs little when many share a second,
// as keywords recorded in one batch do: the last moment's text is kept.
class LocalDateTimeCache {
 public:
  [[nodiscard]] const std::string& text(std::int64_t unixSeconds);

 private:
  std::optional<std::int64_t> m_seconds;
  std::string m_text;
};

}  // namespace quorvane::library
