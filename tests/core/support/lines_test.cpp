#include "core/support/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dadeduzevov {
namespace {

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> out;
  LineReader lines(text);
  for (std::string_view line; lines.next(line);) {
    EXPECT_EQ(lines.index(), out.size());
    out.emplace_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsAtLineFeedsAndDropsOnlyCarriageReturnBeforeThem) {
  EXPECT_EQ(split(""), Lines{});
  EXPECT_EQ(split("\n"), Lines{""});
  EXPECT_EQ(split("a"), Lines{"a"});
  EXPECT_EQ(split("a\n"), Lines{"a"});
  EXPECT_EQ(split("a\n\n"), (Lines{"a", ""}));
  EXPECT_EQ(split("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(split("a\r\r\nb"), (Lines{"a\r", "b"}));
  // A carriage return not followed by a line feed stays in the line.
  EXPECT_EQ(split("a\rb\nc\r"), (Lines{"a\rb", "c\r"}));
  EXPECT_EQ(split(std::string_view("a\0b\nc", 5)), (Lines{std::string("a\0b", 3), "c"}));
}

TEST(LineReader, CommentLines) {
  EXPECT_TRUE(is_comment_line("# x"));
  EXPECT_TRUE(is_comment_line("  \t#x"));
  EXPECT_TRUE(is_comment_line("\xe3\x80\x80#x"));  // ideographic space first
  EXPECT_FALSE(is_comment_line("x # y"));
  EXPECT_FALSE(is_comment_line(""));
  EXPECT_FALSE(is_comment_line("   "));
}

}  // namespace
}  // namespace dadeduzevov
