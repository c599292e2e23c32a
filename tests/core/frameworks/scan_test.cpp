/*
 * Tests the text-scanning helpers that the framework parsers build on: the Unicode rewrite of
 * regex patterns, the check on compiled patterns, the word-end test, the multi-literal scanner,
 * the literal finder and the per-line and whole-text pattern lookups. Two randomised tests use
 * fixed seeds, so any failure reproduces. They compare LiteralSet with an RE2 alternation of the
 * same quoted literals, and find_literal with std::string::find. The rest pin exact results on
 * small texts chosen to sit on edges: line breaks inside a match, 64-bit overflow, invalid UTF-8,
 * and a literal followed by a word character.
 */
#include "core/frameworks/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/support/regex.h"

namespace dadeduzevov::frameworks {
namespace {

// The rewrite touches only \s and \d. An escaped backslash before d is a literal backslash and a
// literal d, so it is left alone, and a \b word boundary is refused with logic_error.
TEST(UnicodePattern, SpellsDigitsAndSpacesOutEverywhereElseUnchanged) {
  const std::string space = regex::kSpace;
  // \s becomes the whole regex::kSpace text and \d becomes \p{Nd}. The rest of the pattern,
  // escaped parenthesis included, is copied byte for byte.
  EXPECT_EQ(unicode_pattern(R"(a\(\s*(\d+))"), std::string(R"(a\()") + space + R"(*(\p{Nd}+))");
  // Inside a class, only the members of the space class go in.
  EXPECT_EQ(unicode_pattern(R"([\s,])"), "[" + space.substr(1, space.size() - 2) + ",]");
  EXPECT_EQ(unicode_pattern(R"(x\\d\.)"), R"(x\\d\.)");
  EXPECT_THROW(unicode_pattern(R"(Timer\b)"), std::logic_error);
}

// Plain RE2 reads \s and \d as ASCII only. The rewritten pattern must therefore capture digits
// after a space that the unrewritten pattern on the last line cannot match.
TEST(UnicodePattern, MatchesUnicodeDigitsAndWhiteSpaceThatRe2AloneDoesNot) {
  const RE2 re(unicode_pattern(R"(f\(\s*(\d+))"));
  ASSERT_TRUE(re.ok());
  std::string digits;
  // U+3000 ideographic space, then Arabic-Indic six and zero.
  EXPECT_TRUE(RE2::PartialMatch("f(\xe3\x80\x80\xd9\xa6\xd9\xa0)", re, &digits));
  // The capture is the two digits' raw UTF-8 bytes, in text order, with the space before them
  // excluded.
  EXPECT_EQ(digits, "\xd9\xa6\xd9\xa0");
  EXPECT_FALSE(RE2::PartialMatch("f(\xe3\x80\x80\xd9\xa6)", RE2(R"(f\(\s*(\d+))")));
}

// RE2::Quiet keeps RE2 from logging the parse error of "(", so only checked's logic_error is
// observed.
TEST(Compiled, RefusesAPatternThatDoesNotCompile) {
  const RE2 bad("(", RE2::Quiet);
  EXPECT_THROW(checked(bad), std::logic_error);
}

// word_ends_at(text, 0) is true when nothing at position 0 continues a word. That covers empty
// text, spaces, punctuation and invalid UTF-8. Letters, marks, decimal digits, connector
// punctuation and join controls continue it.
TEST(WordEndsAt, FollowsUnicodeWordCharacters) {
  struct Case {
    std::string_view text;
    bool ends;
  };
  const Case cases[] = {
      {"", true},
      {" ", true},
      {"(", true},
      {"s", false},
      {"_", false},
      {"7", false},
      {"\xc3\xa9", false},      // é, alphabetic
      {"\xcc\x81", false},      // combining acute accent, a mark
      {"\xd9\xa6", false},      // Arabic-Indic six, a decimal digit
      {"\xe2\x80\xbf", false},  // undertie, connector punctuation
      {"\xe2\x80\x8d", false},  // zero width joiner, join control
      {"\xc2\xb7", true},       // middle dot
      {"\xe3\x80\x80", true},   // ideographic space
      {"\xff", true},           // invalid UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(word_ends_at(c.text, 0), c.ends) << c.text;
}

// The leftmost-first, non-overlapping scan must agree with RE2 on the same
// alternation, whatever the text.
TEST(LiteralSet, AgreesWithRe2OnRandomTexts) {
  // Several sets share prefixes, so order decides. With {"ab","a","abc","b"} on "abc", RE2 takes
  // "ab" at 0 because it is listed first, and the remaining "c" gives no further match.
  const std::vector<std::vector<std::string_view>> sets = {
      {"ab", "a", "abc", "b"},       {"readStream", "kafka", "socket", "rate"}, {".cache()", ".persist("},
      {"aa", "aab", "ba"},           {".join(", ".sort(", ".cache()", ".j"},  // share their first byte
      {"(a", "[ab", ".b"},                                                    // share one of two second bytes
      {"Key", "Val", "TimS", "Tim"},                                          // open with upper-case letters
  };
  // The pieces are fragments and whole copies of the literals, plus a line feed. Random texts thus
  // hold partial, overlapping and adjacent occurrences.
  const std::vector<std::string_view> pieces = {
      "a",  "b",   "c",       "ab",       "kaf",        "ka",     "rate",  ".",
      "(",  "[",   "cache()", "persist(", "readStream", "socket", "join(", "sort(",
      "Ke", "Key", "Val",     "V",        "Ti",         "TimS",   "Z",     "\n"};
  std::mt19937 rng(7);
  for (const auto& alternatives : sets) {
    std::string pattern;
    for (std::string_view alt : alternatives) {
      if (!pattern.empty()) pattern += '|';
      // QuoteMeta escapes '.', '(' and '[' so each alternative matches only itself.
      pattern += RE2::QuoteMeta(re2::StringPiece(alt.data(), alt.size()));
    }
    const RE2 re(pattern);
    ASSERT_TRUE(re.ok());
    // The brace lists fix the arity at compile time, so the set's size picks one of three
    // spellings; the sets here hold two to four literals.
    LiteralSet set = [&] {
      switch (alternatives.size()) {
        case 2: return LiteralSet{{alternatives[0]}, {alternatives[1]}};
        case 3: return LiteralSet{{alternatives[0]}, {alternatives[1]}, {alternatives[2]}};
        default:
          return LiteralSet{{alternatives[0]}, {alternatives[1]}, {alternatives[2]}, {alternatives[3]}};
      }
    }();
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int n = static_cast<int>(rng() % 80);
      for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
      std::size_t expected_count = 0;
      re2::StringPiece rest(text);
      while (RE2::FindAndConsume(&rest, re)) ++expected_count;
      EXPECT_EQ(set.count(text), expected_count) << pattern << " in " << text;
      // from runs up to text.size() inclusive, so a search starting at the very end, which must
      // find nothing, is compared too.
      for (std::size_t from = 0; from <= text.size(); ++from) {
        re2::StringPiece m;
        const bool found = re.Match(text, from, text.size(), RE2::UNANCHORED, &m, 1);
        const auto got = set.find(text, from);
        ASSERT_EQ(got.has_value(), found) << pattern << " in " << text << " from " << from;
        if (!found) continue;
        EXPECT_EQ(got->pos, static_cast<std::size_t>(m.data() - text.data()));
        EXPECT_EQ(got->text, std::string_view(m.data(), m.size()));
        // alternative indexes the literals in construction order, so it must name exactly the text
        // that matched.
        EXPECT_EQ(alternatives[got->alternative], got->text);
      }
    }
  }
}

// Sixteen starts are tested at a time; every start and every needle length
// near the ends of the text must still be found.
TEST(FindLiteral, AgreesWithStringFind) {
  std::mt19937 rng(11);
  // With only four symbols, needles and partial needle matches recur often, including at the ends
  // of short texts.
  const std::string_view alphabet = "ab.(";
  for (int round = 0; round < 2000; ++round) {
    std::string text(rng() % 70, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    std::string needle(1 + rng() % 6, ' ');
    for (char& c : needle) c = alphabet[rng() % alphabet.size()];
    // from may reach text.size() + 1, one past the end, where the expectation is npos.
    const std::size_t from = rng() % (text.size() + 2);
    const std::size_t expected = from > text.size() ? std::string::npos : text.find(needle, from);
    EXPECT_EQ(find_literal(text, needle, from), expected) << text << " / " << needle << " @" << from;
  }
  // An empty needle is found at the end position itself but not one past it, as
  // std::string_view::find behaves.
  EXPECT_EQ(find_literal("abc", "", 3), 3u);
  EXPECT_EQ(find_literal("abc", "", 4), std::string_view::npos);
}

TEST(LiteralSet, WordEndIsTestedAfterTheLiteralOnly) {
  const LiteralSet set{{"TimerService"}, {"Timer", true}};
  // "TimerService" is tried first and needs no word end, while "Timer" does. Only Timer,
  // TimerService, "Timer)" and "xTimer" count, which gives 4, because only the side after the
  // literal is tested. "Timers" and "Timer_" are refused.
  EXPECT_EQ(set.count("Timer TimerService Timers Timer_ Timer) xTimer"), 4u);
  // "TimerService" at 0 is followed by "Timer" at 12, which ends at the end of the text: 2.
  EXPECT_EQ(set.count("TimerServiceTimer"), 2u);
  // A letter after the first Timer continues the word, so only the second, space-separated Timer
  // counts.
  EXPECT_EQ(set.count("Timer\xc3\xa9 Timer"), 1u);
  // The refused "Timers" at 0 is skipped, and the search goes on to the "Timer" at 7 via the
  // second alternative.
  const auto m = set.find("Timers Timer");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->pos, 7u);
  EXPECT_EQ(m->alternative, 1u);
}

TEST(FirstMatchingLine, NeedsAMatchWithinOneLine) {
  const RE2 re(unicode_pattern(R"(go\(\s*(\d+))"));
  // "go(" and "1)" sit on different lines, so no single line matches, although the whole text
  // would.
  EXPECT_EQ(first_matching_line("go(\n1)", "go(", re), std::nullopt);
  EXPECT_EQ(first_matching_line("go(x) go(2)\n", "go(", re), 0u);
  EXPECT_EQ(first_matching_line("go(\n1)\r\nz\ngo( 3)", "go(", re), 3u);
  EXPECT_EQ(first_matching_line("go(\r\n1)", "go(", re), std::nullopt);
  // first_group searches the whole text, so \s* spans the "\r\n" that keeps first_matching_line
  // from matching.
  EXPECT_EQ(first_group("go(\r\n1)", "go(", re), "1");
  // The first "go(" lacks digits, and the search continues to "go(12", capturing "12".
  EXPECT_EQ(first_group("go() go(12", "go(", re), "12");
  // first_count parses the capture as an unsigned 64-bit count. Twenty nines overflow and give
  // nullopt, while 2^64-1 on the next line fits exactly.
  EXPECT_EQ(first_count("go(99999999999999999999)", "go(", re), std::nullopt);
  EXPECT_EQ(first_count("go(18446744073709551615)", "go(", re), UINT64_MAX);
}

}  // namespace
}  // namespace dadeduzevov::frameworks
