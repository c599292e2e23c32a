#include "core/support/debug_text.h"

#include <gtest/gtest.h>

namespace dadeduzevov {
namespace {

std::string quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(DebugQuoted, Escapes) {
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"Fn(\"", "\"Fn(\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"it's", "\"it's\""},
      {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
      {std::string_view("\0", 1), "\"\\0\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"e\xcc\x81", "\"e\\u{301}\""},                // combining acute accent
      {"\xc3\xa9\xce\xa3", "\"\xc3\xa9\xce\xa3\""},  // printable non-ASCII as is
      {"\xc2\xa0", "\"\\u{a0}\""},                   // no-break space (Zs)
      {"\xe2\x80\x8b", "\"\\u{200b}\""},             // zero-width space (Cf)
      {"\xe2\x80\xa8", "\"\\u{2028}\""},             // line separator
      {"\xee\x80\x80", "\"\\u{e000}\""},             // private use
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji
      {"\xe2\x80\x8d", "\"\\u{200d}\""},             // zero-width joiner (Cf, grapheme extend)
      {"\xef\xb8\x8f", "\"\\u{fe0f}\""},             // variation selector (grapheme extend)
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace dadeduzevov
