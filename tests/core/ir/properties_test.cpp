#include "core/ir/properties.h"

#include <gtest/gtest.h>

namespace dadeduzevov {
namespace {

TEST(Properties, KeysStaySortedAndReplace) {
  Properties p;
  p.set_text("b", "x");
  p.set_bool("a", true);
  p.set_unsigned("c", 1);
  p.set_unsigned("b", 2);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p.entries()[0].first, "a");
  EXPECT_EQ(p.entries()[1].first, "b");
  EXPECT_EQ(p.get_count("b"), 2u);
}

TEST(Properties, TypedLookupsTakeOnlyTheirOwnJsonType) {
  Properties p;
  p.set_bool("flag", true);
  p.set_text("text", "fixed");
  p.set_unsigned("big", UINT64_MAX);
  p.set_signed("neg", -1);
  p.set_null("null");
  EXPECT_EQ(p.get_flag("flag"), true);
  EXPECT_EQ(p.get_flag("text"), std::nullopt);
  EXPECT_EQ(p.get_text("text"), "fixed");
  EXPECT_EQ(p.get_text("flag"), std::nullopt);
  EXPECT_EQ(p.get_count("big"), UINT64_MAX);
  EXPECT_EQ(p.get_signed("big"), std::nullopt);
  EXPECT_EQ(p.get_signed("neg"), -1);
  EXPECT_EQ(p.get_count("neg"), std::nullopt);
  EXPECT_EQ(p.get_count("null"), std::nullopt);
  EXPECT_EQ(p.get_count("missing"), std::nullopt);
  // A floating-point number is no integer, even when integral.
  p.set_float("float", 60000.0);
  EXPECT_EQ(p.get_count("float"), std::nullopt);
  EXPECT_EQ(p.get_signed("float"), std::nullopt);
  EXPECT_EQ(p.get_flag("float"), std::nullopt);
  EXPECT_EQ(p.get_text("float"), std::nullopt);
  p.set_signed("min", INT64_MIN);
  EXPECT_EQ(p.get_signed("min"), INT64_MIN);
}

}  // namespace
}  // namespace dadeduzevov
