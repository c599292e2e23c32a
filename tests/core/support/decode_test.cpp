/*
 * Checks the decoding helpers. read_decimal turns decimal text into the nearest double, going to
 * infinity on overflow and to a signed zero on underflow. The message builders join a description
 * of the value found with what was expected, and at() adds a line and column to a message.
 */
#include "core/support/decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dadeduzevov::decode {
namespace {

TEST(ReadDecimal, CorrectlyRoundedAndSaturating) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<std::string_view, double> cases[] = {
      {"0.1", 0.1},
      {"+2.5", 2.5},
      {"-.5", -0.5},
      {"1.", 1.0},
      {"1e3", 1000.0},
      {"5E-1", 0.5},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"0.000001e-320", 0.0},
      {"100000e-330", 0.0},
      {"4.9e-324", 5e-324},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(read_decimal(text), value) << text;
  // Underflow keeps the sign: "-1e-400" reads as negative zero, which compares equal to 0.0, so
  // only signbit can tell the two apart.
  EXPECT_TRUE(std::signbit(read_decimal("-1e-400")));
  // The 22 digits times 10^288 come to about 1.8e309, above the largest double, so a long mantissa
  // with a large exponent still saturates to infinity.
  EXPECT_EQ(read_decimal("1797693134862315799999e288"), kInf);
}

TEST(DecodeMessages, NameWhatWasFoundAndExpected) {
  EXPECT_EQ(invalid_type(found_float(500.0), "usize"),
            "invalid type: floating point `500.0`, expected usize");
  EXPECT_EQ(found_float(1e20), "floating point `100000000000000000000.0`");
  EXPECT_EQ(found_float(std::numeric_limits<double>::infinity()), "floating point `inf`");
  EXPECT_EQ(found_float(-std::numeric_limits<double>::quiet_NaN()), "floating point `NaN`");
  EXPECT_EQ(invalid_value(found_integer("-1"), "u64"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(found_string("a\"b\t\xcc\x81"), "string \"a\\\"b\\t\\u{301}\"");
  EXPECT_EQ(found_bool(false), "boolean `false`");
  EXPECT_EQ(invalid_length(2, "struct X with 4 elements"),
            "invalid length 2, expected struct X with 4 elements");
  EXPECT_EQ(at(duplicate_field("cost"), 3, 1), "duplicate field `cost` at line 3 column 1");
}

}  // namespace
}  // namespace dadeduzevov::decode
