#include "core/support/unicode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace dadeduzevov {
namespace {

TEST(Trim, UsesTheUnicodeWhiteSpaceProperty) {
  EXPECT_EQ(trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(trim("\xc2\xa0x\xe2\x80\x83"), "x");      // no-break space, em space
  EXPECT_EQ(trim("\xe3\x80\x80\xe2\x80\xa8"), "");    // only Unicode white space
  EXPECT_EQ(trim("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // zero-width space is not white space
  EXPECT_EQ(trim_start(" \x85x "), "\x85x ");         // a raw 0x85 byte is invalid UTF-8, not U+0085
}

TEST(Trim, InvalidUtf8IsNeverWhiteSpace) {
  EXPECT_EQ(trim(" \xff "), "\xff");
  EXPECT_EQ(trim("\xc2"), "\xc2");
  EXPECT_EQ(trim("\xc2\x85 x \xc2\x85"), "x");  // U+0085 properly encoded
}

TEST(ToLower, FullUnicodeLowerCasing) {
  EXPECT_EQ(to_lower("GroupByKey"), "groupbykey");
  EXPECT_EQ(to_lower("\xce\xa3"), "\xcf\x83");    // lone capital sigma -> sigma
  EXPECT_EQ(to_lower("A\xce\xa3"), "a\xcf\x82");  // final sigma
  EXPECT_EQ(to_lower("\xc4\xb0"), "i\xcc\x87");   // U+0130 -> i + combining dot
  EXPECT_EQ(to_lower("\xc3\x84X"), "\xc3\xa4x");
  EXPECT_EQ(to_lower("A\xffZ"), "a\xffz");  // invalid bytes kept
}

// Appending lower-cases only the new text, in its own context: what is
// already there neither changes nor makes a sigma final or not.
TEST(ToLower, AppendKeepsWhatIsThere) {
  std::string out = "Node_";
  append_lower("ReadX", out);
  EXPECT_EQ(out, "Node_readx");
  std::string cased = "A";
  append_lower("\xce\xa3", cased);
  EXPECT_EQ(cased, "A\xcf\x83");
  append_lower("B\xce\xa3\xc4\xb0", cased);
  EXPECT_EQ(cased,
            "A\xcf\x83"
            "b\xcf\x83i\xcc\x87");
}

// One search serves every case in turn, so a case that leaves a longer
// lower-cased text behind would show in the case after it.
TEST(LowerCaseSearch, FindsWordsAsWrittenInTheLowerCasedText) {
  const std::vector<std::string> parse = {"parse"};
  const struct {
    std::string_view text;
    bool found;
  } cases[] = {
      {"ParseJsonRecords", true},
      {"Pa", false},  // nothing kept from the text before
      {"PARSE", true},
      {"\xce\xa3PARSE\xce\xa3", true},  // the ICU path, not the ASCII one
      {"pars\xff"
       "e",
       false},
      {"", false},
  };
  LowerCaseSearch search;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(search.contains_any(c.text, parse), c.found);
  }
  EXPECT_TRUE(search.contains_any("DeadLetterSink", {"dead", "error", "dlq"}));
  EXPECT_FALSE(search.contains_any("DeadLetterSink", {"Dead"}));  // a word is not lower-cased
  EXPECT_TRUE(search.contains_any("Anything", {""}));             // an empty word is everywhere
  EXPECT_FALSE(search.contains_any("Anything", std::array<std::string_view, 0>{}));
  EXPECT_TRUE(
      search.contains_any("\xc4\xb0"
                          "D",
                          std::array<std::string_view, 1>{"i\xcc\x87"
                                                          "d"}));
}

}  // namespace
}  // namespace dadeduzevov
