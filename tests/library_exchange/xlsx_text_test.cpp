/*
 * Tests the text written into spreadsheet cells and the day and time serial numbers used alongside
 * it. xlsxCellText must write characters XML cannot carry as _xHHHH_ escapes. It must also escape
 * an underscore that would otherwise read as such an escape, replace malformed UTF-8 with U+FFFD
 * and cut at kXlsxCellCharacters. daySerial must accept only strict YYYY-MM-DD text.
 */
#include "library/exchange/xlsx_text.h"

#include <gtest/gtest.h>

#include <string>

#include "library/exchange/local_time.h"

namespace quorvane::library {
namespace {

TEST(XlsxCellText, WritesWhatXmlCannotCarryInTheWorkbooksOwnForms) {
  struct Case {
    const char* name;
    std::string keyword;
    std::string cell;
  };
  const Case cases[] = {
      {"plain text stays", "手机 壳", "手机 壳"},
      {"formula-like text stays text", "=1+1", "=1+1"},
      {"control character escaped", std::string("a\x01" "b"), "a_x0001_b"},
      {"NUL escaped", std::string("a\0b", 3), "a_x0000_b"},
      {"CR escaped, LF and tab kept", "a\rb\nc\td", "a_x000D_b\nc\td"},
      {"escape-like text keeps its underscore", "x_x0041_y", "x_x005F_x0041_y"},
      {"upper-case escape-like text too", "_X00aF_", "_x005F_X00aF_"},
      {"underscore that is no escape stays", "_x004_ _xZZZZ_ a_b", "_x004_ _xZZZZ_ a_b"},
      {"invalid byte becomes U+FFFD", "bad\xFF", "bad\xEF\xBF\xBD"},
      {"truncated sequence becomes one U+FFFD", "\xE6\x89" "a", "\xEF\xBF\xBD" "a"},
      {"surrogate encoded in UTF-8 is no character", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"noncharacter U+FFFF escaped", "\xEF\xBF\xBF", "_xFFFF_"},
      {"character outside the BMP stays", "\xF0\xA0\x80\x80", "\xF0\xA0\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XlsxCellText cell = xlsxCellText(c.keyword);
    EXPECT_EQ(cell.text, c.cell);
    // None of these inputs comes near the limit, so none is cut.
    EXPECT_FALSE(cell.cut);
  }
}

TEST(XlsxCellText, CutsAtTheCellLimitCountingEscapesAsWritten) {
  const XlsxCellText fits = xlsxCellText(std::string(kXlsxCellCharacters, 'a'));
  EXPECT_FALSE(fits.cut);
  EXPECT_EQ(fits.text.size(), kXlsxCellCharacters);

  // The control character would be written as the seven characters _x0001_, which no longer fit
  // after limit minus three letters, so the text is cut before it and the following bc is dropped
  // too.
  const XlsxCellText cut = xlsxCellText(std::string(kXlsxCellCharacters - 3, 'a') + "\x01" + "bc");
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.text, std::string(kXlsxCellCharacters - 3, 'a'));
}

TEST(DaySerial, CountsDaysFromTheSpreadsheetEpoch) {
  EXPECT_EQ(daySerial("1900-03-01"), 61.0);
  EXPECT_EQ(daySerial("2026-12-12"), 46368.0);
  EXPECT_EQ(daySerial("2024-02-29"), 45351.0);
  // Rejected: empty text, a one-digit day, slashes, month 13, month 00, a non-digit in the year
  // and a trailing space.
  for (const char* bad : {"", "2026-12-1", "2026/12/12", "2026-13-01", "2026-00-10", "20x6-12-12", "2026-12-12 "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(daySerial(bad).has_value());
  }
}

TEST(LocalDateTime, AgreesWithItsSerialNumber) {
  // Whatever the zone, the text and the serial number name the same moment.
  const std::int64_t moment = 1'765'555'200 + 3 * 3600 + 25 * 60 + 7;
  const std::string text = localDateTime(moment);
  ASSERT_EQ(text.size(), 19u);
  const auto serial = localDateTimeSerial(moment);
  ASSERT_TRUE(serial.has_value());
  const auto day = daySerial(text.substr(0, 10));
  ASSERT_TRUE(day.has_value());
  // The text is YYYY-MM-DD HH:MM:SS, so hours, minutes and seconds sit at offsets 11, 14 and 17;
  // the serial must equal the day's serial plus that second count over 86,400.
  const int secondOfDay = std::stoi(text.substr(11, 2)) * 3600 + std::stoi(text.substr(14, 2)) * 60 +
                          std::stoi(text.substr(17, 2));
  EXPECT_NEAR(*serial, *day + secondOfDay / 86400.0, 1e-9);
}

}  // namespace
}  // namespace quorvane::library
