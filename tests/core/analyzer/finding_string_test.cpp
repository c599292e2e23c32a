#include "core/analyzer/finding_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace dadeduzevov {
namespace {

constexpr StaticText kFixed = "RELIABILITY_NO_SINK";
constexpr StaticText kAbsent = std::nullopt;

TEST(StaticText, ViewsItsLiteralOrNothing) {
  static_assert(kFixed.has_value() && kFixed.view() == "RELIABILITY_NO_SINK");
  static_assert(!kAbsent.has_value() && kAbsent.view().empty());
  static_assert(StaticText().has_value() && StaticText().view().empty());
  const std::string_view viewed = kFixed;
  EXPECT_EQ(viewed, "RELIABILITY_NO_SINK");
  EXPECT_EQ(viewed.data(), kFixed.view().data());
}

TEST(FindingString, ViewOfFixedTextIsNotCopied) {
  const FindingString text(kFixed);
  EXPECT_FALSE(text.owned());
  EXPECT_EQ(text.data(), kFixed.view().data());
  EXPECT_EQ(text, "RELIABILITY_NO_SINK");

  const FindingString copy = text;
  EXPECT_FALSE(copy.owned());
  EXPECT_EQ(copy.data(), kFixed.view().data());

  const FindingString absent(kAbsent);
  EXPECT_TRUE(absent.empty());
  EXPECT_EQ(absent, "");
}

TEST(FindingString, TextMadeAtRunTimeIsOwned) {
  std::string source = "Pipeline has 3 sinks (fan-out)";
  const FindingString text = source;
  source.assign(source.size(), 'x');  // the finding keeps its own copy
  EXPECT_TRUE(text.owned());
  EXPECT_EQ(text, "Pipeline has 3 sinks (fan-out)");

  const FindingString copy = text;
  EXPECT_TRUE(copy.owned());
  EXPECT_NE(copy.data(), text.data());
  EXPECT_EQ(copy, text);
}

TEST(FindingString, EmptyTextTakesNoRoom) {
  for (const FindingString& text : {FindingString(), FindingString(""), FindingString(std::string()),
                                    FindingString(std::string_view())}) {
    EXPECT_FALSE(text.owned());
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text, "");
  }
}

TEST(FindingString, MoveHandsOverTheTextAndLeavesEmpty) {
  for (FindingString source : {FindingString(kFixed), FindingString("RELIABILITY_NO_SINK")}) {
    const bool owned = source.owned();
    const char* data = source.data();
    FindingString moved = std::move(source);
    EXPECT_EQ(moved, "RELIABILITY_NO_SINK");
    EXPECT_EQ(moved.data(), data);
    EXPECT_EQ(moved.owned(), owned);
    EXPECT_TRUE(source.empty());  // a moved-from text is empty
    EXPECT_FALSE(source.owned());

    FindingString target = "old text";
    target = std::move(moved);
    EXPECT_EQ(target, "RELIABILITY_NO_SINK");
    EXPECT_EQ(target.data(), data);
    EXPECT_TRUE(moved.empty());
  }
}

TEST(FindingString, AssignmentReplacesEitherKindOfText) {
  const std::string made = "Very long allowed lateness (90000 seconds)";
  for (FindingString text : {FindingString(kFixed), FindingString("owned before")}) {
    text = made;
    EXPECT_TRUE(text.owned());
    EXPECT_EQ(text, made);
    text = "from a literal";
    EXPECT_EQ(text, "from a literal");
    text = std::string_view("from a view");
    EXPECT_EQ(text, "from a view");
    text = FindingString(kFixed);
    EXPECT_FALSE(text.owned());
    EXPECT_EQ(text, "RELIABILITY_NO_SINK");
    FindingString other = "copied over";
    text = other;
    other = "changed after";
    EXPECT_EQ(text, "copied over");
  }
}

TEST(FindingString, SelfAssignmentKeepsTheText) {
  for (FindingString text : {FindingString(kFixed), FindingString("owned text")}) {
    const std::string before(text.view());
    FindingString& alias = text;
    text = alias;
    EXPECT_EQ(text, before);
    text = std::move(alias);
    EXPECT_EQ(text, before);
    text = text.view();  // a copy of its own text
    EXPECT_EQ(text, before);
  }
}

TEST(FindingString, ComparesWithTextsOfEveryKind) {
  const FindingString fixed(kFixed);
  const FindingString owned = std::string("RELIABILITY_NO_SINK");
  EXPECT_TRUE(fixed == owned);
  EXPECT_TRUE("RELIABILITY_NO_SINK" == fixed);
  EXPECT_TRUE(owned == std::string("RELIABILITY_NO_SINK"));
  EXPECT_TRUE(std::string_view("RELIABILITY_NO_SINK") == owned);
  EXPECT_FALSE(fixed == "RELIABILITY_NO_SIN");
  EXPECT_TRUE(fixed != "reliability_no_sink");
  EXPECT_EQ(std::optional<FindingString>(fixed), "RELIABILITY_NO_SINK");
  EXPECT_EQ(std::string(owned), "RELIABILITY_NO_SINK");
  std::ostringstream out;
  out << owned << '|' << FindingString();
  EXPECT_EQ(out.str(), "RELIABILITY_NO_SINK|");
}

TEST(FindingString, TextsHoldAnyBytes) {
  const std::string bytes("a\0b\xE2\x9C\x93", 6);
  const FindingString text = bytes;
  EXPECT_EQ(text.size(), 6u);
  EXPECT_EQ(text, bytes);
}

}  // namespace
}  // namespace dadeduzevov
