/*
 * Tests that parse_u64 and parse_i64 accept one optional leading plus (or minus for signed) and
 * leading zeros. They reject blanks, fractions, repeated signs and other characters, and reject
 * any value one past the type's range.
 */
#include "core/support/numbers.h"

#include <gtest/gtest.h>

namespace dadeduzevov {
namespace {

TEST(ParseU64, AcceptsOnlyPlainDigitsWithinRange) {
  EXPECT_EQ(parse_u64("60"), 60u);
  EXPECT_EQ(parse_u64("+7"), 7u);
  EXPECT_EQ(parse_u64("007"), 7u);
  EXPECT_EQ(parse_u64("18446744073709551615"), UINT64_MAX);
  for (const char* bad :
       {"", "+", "-", "-5", "1 0", "1.5", "18446744073709551616", "++1", " 1", "\xd9\xa1"}) {
    EXPECT_EQ(parse_u64(bad), std::nullopt) << bad;
  }
}

TEST(ParseI64, SignedRange) {
  EXPECT_EQ(parse_i64("-1"), -1);
  EXPECT_EQ(parse_i64("+9223372036854775807"), INT64_MAX);
  EXPECT_EQ(parse_i64("-9223372036854775808"), INT64_MIN);
  // One above INT64_MAX fails even though its negation parses.
  EXPECT_EQ(parse_i64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_i64("-9223372036854775809"), std::nullopt);
  EXPECT_EQ(parse_i64("-"), std::nullopt);
}

}  // namespace
}  // namespace dadeduzevov
