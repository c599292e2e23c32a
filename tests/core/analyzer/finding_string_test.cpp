/*
 * Tests the string types that hold finding texts. StaticText views a constant literal or nothing.
 * FindingString views constant text without copying, and owns a buffer for any text made at run
 * time: copied, taken from a moved std::string, or taken from a written TextBlock. The
 * static_asserts fix which conversions are implicit, so letting run-time text in as a view fails
 * to compile. The runtime tests compare owned() and data() pointers to tell viewing from copying.
 */
#include "core/analyzer/finding_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace dadeduzevov {
namespace {

// kLiteral is an array so tests can compare data() with its address; kAbsent is the StaticText
// that holds no value.
constexpr StaticText kFixed = "RELIABILITY_NO_SINK";
constexpr StaticText kAbsent = std::nullopt;
constexpr char kLiteral[] = "Pipeline has no sink/output";

// The short spellings view constants; run-time text gets in only by name.
// (A run-time const char* is refused too, but by consteval, which no trait
// can see: FindingString(std::string("x").c_str()) does not compile.)
static_assert(std::is_convertible_v<const char (&)[4], FindingString>);
static_assert(std::is_convertible_v<StaticText, FindingString>);
// Neither std::string nor a view converts implicitly, and a string lvalue or a view does not
// construct one either: run-time text enters only by FindingString::copy or by handing over an
// rvalue std::string.
static_assert(!std::is_convertible_v<std::string, FindingString>);
static_assert(!std::is_convertible_v<const std::string&, FindingString>);
static_assert(!std::is_convertible_v<std::string_view, FindingString>);
static_assert(!std::is_constructible_v<FindingString, const std::string&>);
static_assert(!std::is_constructible_v<FindingString, std::string_view>);
static_assert(std::is_constructible_v<FindingString, std::string&&>);
// Assignment refuses even a std::string prvalue, so replacing text with a made string needs an
// explicit FindingString.
static_assert(!std::is_assignable_v<FindingString&, const std::string&>);
static_assert(!std::is_assignable_v<FindingString&, std::string>);
static_assert(!std::is_assignable_v<FindingString&, std::string_view>);
// A noexcept move lets standard containers of these texts move rather than copy their elements
// when they grow.
static_assert(std::is_nothrow_move_constructible_v<FindingString>);

TEST(StaticText, ViewsItsLiteralOrNothing) {
  static_assert(kFixed.has_value() && kFixed.view() == "RELIABILITY_NO_SINK");
  static_assert(!kAbsent.has_value() && kAbsent.view().empty());
  // A default StaticText has a value, an empty one, unlike kAbsent; both view as empty.
  static_assert(StaticText().has_value() && StaticText().view().empty());
  const std::string_view viewed = kFixed;
  EXPECT_EQ(viewed, "RELIABILITY_NO_SINK");
  // Converting to string_view points at the literal itself, not at a copy.
  EXPECT_EQ(viewed.data(), kFixed.view().data());
}

TEST(FindingString, ViewOfFixedTextIsNotCopied) {
  const FindingString from_literal = kLiteral;
  EXPECT_FALSE(from_literal.owned());
  EXPECT_EQ(from_literal.data(), kLiteral);
  EXPECT_EQ(from_literal.size(), sizeof(kLiteral) - 1);

  const FindingString text = kFixed;
  EXPECT_FALSE(text.owned());
  EXPECT_EQ(text.data(), kFixed.view().data());
  EXPECT_EQ(text, "RELIABILITY_NO_SINK");

  // Copying a view copies only the view: the copy still points at the constant text.
  const FindingString copy = text;
  EXPECT_FALSE(copy.owned());
  EXPECT_EQ(copy.data(), kFixed.view().data());

  const FindingString absent = kAbsent;
  EXPECT_TRUE(absent.empty());
  EXPECT_EQ(absent, "");
}

TEST(FindingString, TextMadeAtRunTimeIsOwned) {
  // Made on the heap so that a read after its death is caught by the address sanitizer.
  auto source = std::make_unique<std::string>("Pipeline has 3 sinks (fan-out)");
  const FindingString copied = FindingString::copy(*source);
  const FindingString moved_in = FindingString(std::string(*source));
  for (const FindingString* text : {&copied, &moved_in}) {
    EXPECT_TRUE(text->owned());
    EXPECT_NE(text->data(), source->data());
  }
  // Frees the source, so the checks below would read freed memory unless each text owns its bytes.
  source.reset();
  for (const FindingString* text : {&copied, &moved_in}) EXPECT_EQ(*text, "Pipeline has 3 sinks (fan-out)");

  const FindingString copy = copied;
  EXPECT_TRUE(copy.owned());
  // A copy of owned text gets its own buffer with equal contents.
  EXPECT_NE(copy.data(), copied.data());
  EXPECT_EQ(copy, copied);
}

TEST(FindingString, TakingAStringOverLeavesItEmpty) {
  std::string made(100, 'x');
  const FindingString text(std::move(made));
  EXPECT_TRUE(made.empty());
  EXPECT_TRUE(text.owned());
  EXPECT_EQ(text, std::string(100, 'x'));
}

TEST(FindingString, TakesAWrittenBlockOver) {
  TextBlock block(5);
  std::memcpy(block.data(), "a\0b c", 5);
  const char* bytes = block.data();
  const FindingString text(std::move(block));
  EXPECT_TRUE(text.owned());
  // Same pointer as the block: the bytes, embedded zero included, were taken over, not copied.
  EXPECT_EQ(text.data(), bytes);
  EXPECT_EQ(text, std::string_view("a\0b c", 5));
  EXPECT_FALSE(block);  // taken over
  // An empty block is no text of its own, and neither is no block.
  for (const FindingString& none :
       {FindingString(TextBlock(0)), FindingString(TextBlock::copy("")), FindingString(TextBlock())}) {
    EXPECT_FALSE(none.owned());
    EXPECT_EQ(none, "");
  }
  EXPECT_EQ(TextBlock::copy("RELIABILITY_NO_SINK").view(), "RELIABILITY_NO_SINK");
}

TEST(FindingString, EmptyTextTakesNoRoom) {
  // Every spelling of empty text, including a moved-in empty std::string, ends up unowned, so none
  // holds a buffer.
  for (const FindingString& text : {FindingString(), FindingString(""), FindingString(std::string()),
                                    FindingString::copy(std::string_view())}) {
    EXPECT_FALSE(text.owned());
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text, "");
  }
}

TEST(FindingString, MoveHandsOverTheTextAndLeavesEmpty) {
  for (FindingString source : {FindingString(kFixed), FindingString::copy("RELIABILITY_NO_SINK")}) {
    const bool owned = source.owned();
    const char* data = source.data();
    // Both kinds keep their pointer and owned flag through the move; the source becomes empty and
    // unowned.
    FindingString moved = std::move(source);
    EXPECT_EQ(moved, "RELIABILITY_NO_SINK");
    EXPECT_EQ(moved.data(), data);
    EXPECT_EQ(moved.owned(), owned);
    EXPECT_TRUE(source.empty());  // a moved-from text is empty
    EXPECT_FALSE(source.owned());

    FindingString target = FindingString::copy("old text");
    target = std::move(moved);
    EXPECT_EQ(target, "RELIABILITY_NO_SINK");
    EXPECT_EQ(target.data(), data);
    EXPECT_TRUE(moved.empty());
  }
}

TEST(FindingString, AssignmentReplacesEitherKindOfText) {
  const std::string made = "Very long allowed lateness (90000 seconds)";
  for (FindingString text : {FindingString(kFixed), FindingString::copy("owned before")}) {
    text = FindingString::copy(made);
    EXPECT_TRUE(text.owned());
    EXPECT_EQ(text, made);
    text = "from a literal";
    EXPECT_FALSE(text.owned());
    EXPECT_EQ(text, "from a literal");
    text = FindingString::copy(std::string_view("from a view"));
    EXPECT_EQ(text, "from a view");
    text = kFixed;
    EXPECT_FALSE(text.owned());
    EXPECT_EQ(text, "RELIABILITY_NO_SINK");
    FindingString other = FindingString::copy("copied over");
    text = other;
    // Changing the source after copy assignment leaves text unchanged, so copy assignment of owned
    // text makes its own buffer.
    other = "changed after";
    EXPECT_EQ(text, "copied over");
  }
}

TEST(FindingString, SelfAssignmentKeepsTheText) {
  for (FindingString text : {FindingString(kFixed), FindingString::copy("owned text")}) {
    // Kept as a std::string, because text's own bytes are what the assignments below replace.
    const std::string before(text.view());
    FindingString& alias = text;
    text = alias;
    EXPECT_EQ(text, before);
    text = std::move(alias);
    EXPECT_EQ(text, before);
    // The copy is complete before the assignment takes place, so the text it was made from may
    // then be released.
    text = FindingString::copy(text.view());  // a copy of its own text
    EXPECT_EQ(text, before);
  }
}

TEST(FindingString, ComparesWithTextsOfEveryKind) {
  const FindingString fixed = kFixed;
  const FindingString owned(std::string("RELIABILITY_NO_SINK"));
  // Equality compares contents, not kind: a view and an owned text of the same characters are
  // equal.
  EXPECT_TRUE(fixed == owned);
  EXPECT_TRUE("RELIABILITY_NO_SINK" == fixed);
  EXPECT_TRUE(owned == std::string("RELIABILITY_NO_SINK"));
  EXPECT_TRUE(std::string_view("RELIABILITY_NO_SINK") == owned);
  // A prefix is not equal, and case counts.
  EXPECT_FALSE(fixed == "RELIABILITY_NO_SIN");
  EXPECT_TRUE(fixed != "reliability_no_sink");
  EXPECT_EQ(std::optional<FindingString>(fixed), "RELIABILITY_NO_SINK");
  EXPECT_EQ(std::string(owned), "RELIABILITY_NO_SINK");
  std::ostringstream out;
  out << owned << '|' << FindingString();
  EXPECT_EQ(out.str(), "RELIABILITY_NO_SINK|");
}

TEST(FindingString, TextsHoldAnyBytes) {
  // Six bytes including a zero byte and non-ASCII bytes; size() counts them all, and both copying
  // and take-over keep them.
  const std::string bytes("a\0b\xE2\x9C\x93", 6);
  for (const FindingString& text : {FindingString::copy(bytes), FindingString(std::string(bytes))}) {
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(text, bytes);
  }
}

}  // namespace
}  // namespace dadeduzevov
