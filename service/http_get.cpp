// The parts of httpGet that do not depend on the transport.

#include "service/http_get.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "service/http_address.h"
#include "service/http_session.h"
#include "service/http_transport.h"

namespace quorvane {
namespace {

// Copied whole in and out by setHttpLimits and httpLimits, with no lock.
HttpLimits g_limits;

}  // namespace

void setHttpLimits(const HttpLimits& limits) { g_limits = limits; }

HttpLimits httpLimits() { return g_limits; }

void AnswerCollector::restart() {
  // clear keeps the capacity; shrink_to_fit then asks the string to give back the memory of a
  // large earlier answer.
  m_answer.clear();
  m_answer.shrink_to_fit();
}

void AnswerCollector::expect(std::optional<std::string_view> contentLength) {
  // The announced length plus one, never above the cap: "5000" reserves 5001 bytes.
  m_answer.reserve(std::min(readChunkSize(contentLength), m_maxBytes));
}

std::size_t AnswerCollector::append(std::string_view bytes) {
  const std::size_t taken = std::min(bytes.size(), room());
  if (m_answer.size() + taken > m_answer.capacity()) {
    // Capacity doubles but stops at m_maxBytes: at 40 MiB with a 64 MiB cap it grows to 64 MiB,
    // not 80.
    m_answer.reserve(std::min(std::max(m_answer.capacity() * 2, m_answer.size() + taken), m_maxBytes));
  }
  m_answer.append(bytes.substr(0, taken));
  return taken;
}

namespace {

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // No digits, or any byte left after them, gives nothing; from_chars takes a leading '-' but no
  // '+' or blank.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day ends the year and January and February belong to
  // the year before.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months count from March as 0: May is 2, and (153 * 2 + 2) / 5 = 61, the days of March and
  // April.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01, era 4 gives 584388 and dayOfEra gives 135080, which sum to 719468, so the
  // epoch is day 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the one date form HTTP servers send.
std::optional<std::int64_t> httpDateSeconds(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Every field sits at a fixed offset; the three weekday bytes are not checked.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
  const auto day = number(text.substr(5, 2));
  const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
  const auto year = number(text.substr(12, 4));
  const auto hour = number(text.substr(17, 2));
  const auto minute = number(text.substr(20, 2));
  const auto second = number(text.substr(23, 2));
  if (!day || month == kMonths.end() || !year || !hour || !minute || !second || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':') {
    return std::nullopt;
  }
  const auto monthNumber = static_cast<unsigned>(month - kMonths.begin() + 1);
  return daysFromCivil(*year, monthNumber, static_cast<unsigned>(*day)) * 86'400 + *hour * 3600 + *minute * 60 +
         *second;
}

}  // namespace

std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value, std::int64_t now) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
    value.remove_suffix(1);
  }
  std::int64_t seconds = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // "120" gives 120 seconds; a negative count goes on to the date form and fails there.
  if (!value.empty() && ec == std::errc{} && end == value.data() + value.size() && seconds >= 0) {
    return std::chrono::seconds{seconds};
  }
  if (ec == std::errc::result_out_of_range && value.find_first_not_of("0123456789") == std::string_view::npos) {
    // An all-digit count too large for int64 saturates at a value that still fits in int64 when
    // counted in milliseconds.
    return std::chrono::seconds{std::numeric_limits<std::int64_t>::max() / 1000};
  }
  const auto date = httpDateSeconds(value);
  if (!date) return std::nullopt;
  // A date already past gives zero rather than a negative wait.
  return std::chrono::seconds{std::max<std::int64_t>(*date - now, 0)};
}

}  // namespace quorvane
