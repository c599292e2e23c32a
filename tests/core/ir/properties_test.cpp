/*
 * Tests Properties, the kept form of a PropertiesBuilder. Keys are sorted and a key set again
 * replaces its value, each typed getter answers only for its own JSON type, and kept strings live
 * in the arena, independent of the builder and its inputs. An empty builder keeps nothing in the
 * arena.
 */
#include "core/ir/properties.h"

#include <gtest/gtest.h>

#include <string>

namespace dadeduzevov {
namespace {

// "b" is set twice, so there are three keys, not four, and the later unsigned 2 replaces the text
// "x".
TEST(Properties, KeysStaySortedAndReplace) {
  PropertiesBuilder built;
  built.set_text("b", "x");
  built.set_bool("a", true);
  built.set_unsigned("c", 1);
  built.set_unsigned("b", 2);
  TextArena arena;
  const Properties p = built.keep_in(arena);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p.entries()[0].first, "a");
  EXPECT_EQ(p.entries()[1].first, "b");
  EXPECT_EQ(p.get_count("b"), 2u);
}

TEST(Properties, TypedLookupsTakeOnlyTheirOwnJsonType) {
  PropertiesBuilder built;
  built.set_bool("flag", true);
  built.set_text("text", "fixed");
  built.set_unsigned("big", UINT64_MAX);
  built.set_signed("neg", -1);
  built.set_null("null");
  built.set_float("float", 60000.0);
  built.set_signed("min", INT64_MIN);
  TextArena arena;
  const Properties p = built.keep_in(arena);
  EXPECT_EQ(p.get_flag("flag"), true);
  EXPECT_EQ(p.get_flag("text"), std::nullopt);
  EXPECT_EQ(p.get_text("text"), "fixed");
  EXPECT_EQ(p.get_text("flag"), std::nullopt);
  EXPECT_EQ(p.get_count("big"), UINT64_MAX);
  // UINT64_MAX does not fit a signed 64-bit value, so get_signed refuses it.
  EXPECT_EQ(p.get_signed("big"), std::nullopt);
  EXPECT_EQ(p.get_signed("neg"), -1);
  // A negative number is no count, and a null or missing key gives nullopt as well.
  EXPECT_EQ(p.get_count("neg"), std::nullopt);
  EXPECT_EQ(p.get_count("null"), std::nullopt);
  EXPECT_EQ(p.get_count("missing"), std::nullopt);
  // A floating-point number is no integer, even when integral.
  EXPECT_EQ(p.get_count("float"), std::nullopt);
  EXPECT_EQ(p.get_signed("float"), std::nullopt);
  EXPECT_EQ(p.get_flag("float"), std::nullopt);
  EXPECT_EQ(p.get_text("float"), std::nullopt);
  // INT64_MIN round-trips through the signed getter.
  EXPECT_EQ(p.get_signed("min"), INT64_MIN);
}

// The kept members own their string values: the text they were built from
// may change or go, and the builder may be reused for the next node.
TEST(Properties, KeptMembersOutliveTheirSourceAndTheBuilder) {
  TextArena arena;
  PropertiesBuilder built;
  std::string key_text = "lambda r: r.user";
  built.set_text("key_expr", key_text);
  built.set_optional_text("mode", std::string_view("EXACTLY_ONCE"));
  const Properties first = built.keep_in(arena);
  key_text.assign(key_text.size(), '?');
  // clear empties the builder for reuse; the Properties kept from it earlier are untouched.
  built.clear();
  built.set_optional_text("key_expr", std::nullopt);
  const Properties second = built.keep_in(arena);

  EXPECT_EQ(first.get_text("key_expr"), "lambda r: r.user");
  EXPECT_EQ(first.get_text("mode"), "EXACTLY_ONCE");
  ASSERT_EQ(second.size(), 1u);
  // An absent optional text is still stored as a key, but as null, so find succeeds while get_text
  // gives nullopt.
  EXPECT_NE(second.find("key_expr"), nullptr);
  EXPECT_EQ(second.get_text("key_expr"), std::nullopt);
}

TEST(Properties, NoMembersTakeNoRoom) {
  TextArena arena;
  const Properties p = PropertiesBuilder().keep_in(arena);
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.find("any"), nullptr);
  // Keeping no members allocates nothing in the arena.
  EXPECT_EQ(arena.capacity(), 0u);
  EXPECT_TRUE(Properties().entries().empty());
}

}  // namespace
}  // namespace dadeduzevov
