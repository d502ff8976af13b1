#include "files/counts_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quorvane::files {
namespace {

TEST(SignedWithThousands, GroupsTheMagnitudeAndKeepsTheSign) {
  struct Row {
    const char* name;
    std::int64_t value;
    std::string text;
  };
  const Row rows[] = {
      {"zero", 0, "0"},
      {"three digits, no comma", 999, "999"},
      {"first comma", 1000, "1,000"},
      {"negative, no comma", -999, "-999"},
      {"negative with commas", -1234567, "-1,234,567"},
      {"largest", std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
      // Its magnitude has no int64 of its own.
      {"most negative", std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(signedWithThousands(row.value), row.text);
  }
  EXPECT_EQ(withThousands(std::numeric_limits<std::uint64_t>::max()), "18,446,744,073,709,551,615");
}

TEST(OneDecimal, RoundsToOneDigit) {
  EXPECT_EQ(oneDecimal(0), "0.0");
  EXPECT_EQ(oneDecimal(9.84), "9.8");
  EXPECT_EQ(oneDecimal(9.96), "10.0");
}

}  // namespace
}  // namespace quorvane::files
