/*
 * Tests line splitting, comment-line detection and offset-to-line lookup. `split` drives a
 * LineReader to its end and collects each line. The LineLocator tests first build, from
 * LineReader's own output, the line number and view owning each byte offset. They then require
 * `locator.at` to return the same number and a view into the same buffer.
 */
#include "core/support/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace dadeduzevov {
namespace {

// Besides collecting lines, checks after each `next` that `index()` equals the count already read,
// so indexes are zero-based and gapless.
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
  // A final line feed ends a line rather than opening a new one: "" gives no lines, "\n" one empty
  // line, and "a" and "a\n" both give one line.
  EXPECT_EQ(split(""), Lines{});
  EXPECT_EQ(split("\n"), Lines{""});
  EXPECT_EQ(split("a"), Lines{"a"});
  EXPECT_EQ(split("a\n"), Lines{"a"});
  EXPECT_EQ(split("a\n\n"), (Lines{"a", ""}));
  EXPECT_EQ(split("a\r\nb\r\n"), (Lines{"a", "b"}));
  // Only the single carriage return right before the line feed is dropped, so "a\r\r\n" keeps one.
  EXPECT_EQ(split("a\r\r\nb"), (Lines{"a\r", "b"}));
  // A carriage return not followed by a line feed stays in the line.
  EXPECT_EQ(split("a\rb\nc\r"), (Lines{"a\rb", "c\r"}));
  // The length is passed explicitly so the NUL byte stays in the text; lines are cut by bytes, not
  // as C strings.
  EXPECT_EQ(split(std::string_view("a\0b\nc", 5)), (Lines{std::string("a\0b", 3), "c"}));
}

TEST(LineReader, CommentLines) {
  // A comment line has '#' as its first non-blank character, where blanks include tabs and Unicode
  // spaces; empty or all-blank lines are not comments.
  EXPECT_TRUE(is_comment_line("# x"));
  EXPECT_TRUE(is_comment_line("  \t#x"));
  EXPECT_TRUE(is_comment_line("\xe3\x80\x80#x"));  // ideographic space first
  EXPECT_FALSE(is_comment_line("x # y"));
  EXPECT_FALSE(is_comment_line(""));
  EXPECT_FALSE(is_comment_line("   "));
}

// Every offset inside a line maps to that line, as LineReader numbers and cuts them.
TEST(LineLocator, AgreesWithLineReader) {
  const std::string_view texts[] = {"a\nbb\r\n\r\nccc\r", "\n\n", "x", "a\r\r\nb\n", "one\ntwo\n"};
  for (std::string_view text : texts) {
    // Bytes of line terminators stay marked as not inside and are skipped below, since only
    // offsets within a line are checked.
    std::vector<std::pair<std::size_t, std::string_view>> owner(text.size());
    std::vector<bool> inside(text.size(), false);
    LineReader reader(text);
    for (std::string_view line; reader.next(line);) {
      // The start offset comes from pointer difference, relying on LineReader's views pointing
      // into `text` itself.
      const auto begin = static_cast<std::size_t>(line.data() - text.data());
      for (std::size_t k = begin; k < begin + line.size(); ++k) {
        owner[k] = {reader.index(), line};
        inside[k] = true;
      }
    }
    LineLocator locator(text);
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (!inside[k]) continue;
      const auto line = locator.at(k);
      EXPECT_EQ(line.index, owner[k].first) << k;
      EXPECT_EQ(line.text, owner[k].second) << k;
      // Comparing `data()` proves the locator returns a view into the same buffer, not an equal
      // copy.
      EXPECT_EQ(line.text.data(), owner[k].second.data()) << k;
    }
  }
}

// Newlines are counted many bytes at a time; long stretches between offsets
// and lines of every length must still give LineReader's numbers.
TEST(LineLocator, AgreesWithLineReaderOnLongTexts) {
  // A fixed seed makes every round reproducible.
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    std::string text;
    while (text.size() < 20000) {
      // About one line in three is up to 4999 bytes long and the rest under 40, so both long and
      // short lines occur.
      text.append(rng() % 3 == 0 ? rng() % 5000 : rng() % 40, 'x');
      text += rng() % 4 == 0 ? "\r\n" : "\n";
    }
    std::vector<std::pair<std::size_t, std::string_view>> starts;  // line start, line
    LineReader reader(text);
    for (std::string_view line; reader.next(line);) {
      starts.emplace_back(static_cast<std::size_t>(line.data() - text.data()), line);
    }
    LineLocator locator(text);
    std::size_t line = 0;
    // Offsets only rise, by 1 to 9000, so the `line` cursor moves forward only and `starts` is
    // walked once per round.
    for (std::size_t offset = rng() % 100; offset < text.size(); offset += 1 + rng() % 9000) {
      while (line + 1 < starts.size() && starts[line + 1].first <= offset) ++line;
      // Offsets on a terminator are skipped: a line starting at 10 with 3 bytes skips offsets 13
      // and up until the next start.
      if (offset >= starts[line].first + starts[line].second.size()) continue;  // a line end
      const auto found = locator.at(offset);
      EXPECT_EQ(found.index, line) << offset;
      EXPECT_EQ(found.text.data(), starts[line].second.data()) << offset;
      EXPECT_EQ(found.text.size(), starts[line].second.size()) << offset;
    }
  }
}

}  // namespace
}  // namespace dadeduzevov
