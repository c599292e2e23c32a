/*
 * Tests JsonWriter, which builds a JSON document through ordered calls: begin and end containers,
 * key and value calls, or member calls that do both. finish(), called on an rvalue writer, returns
 * a Result holding either the text or an error message. The tests cover string escaping, UTF-8
 * checks, null for non-finite or absent numbers, and the exact spacing of the Compact and Pretty
 * layouts.
 */
#include "core/support/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace dadeduzevov {
namespace {

std::string written(JsonWriter& w) {
  // finish() consumes the writer. On an error the test records a failure and returns an empty
  // string, so the comparison that follows still runs and reports.
  Result<std::string> r = std::move(w).finish();
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
  return r.ok() ? r.value() : std::string();
}

std::string quoted(std::string_view text) {
  JsonWriter w(JsonWriter::Layout::Compact);
  w.string(text);
  return written(w);
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string_view text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f / é ✓ 😀", "\"\x7f / é ✓ 😀\""},
      {"Title \"x\"\tend", R"("Title \"x\"\tend")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.text), c.json) << c.json;
}

// Texts are checked eight bytes at a time, short ones and the tails of long
// ones as words of their own: every byte that needs care must be found at
// every position of every length, and the bytes just outside the escaped
// range (space, '!', '#', '[', ']', DEL) copied as they are.
TEST(JsonWriter, EscapesFoundAtEveryPositionOfEveryLength) {
  struct Case {
    std::string_view byte;
    const char* json;
  };
  const Case cases[] = {
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"\n", R"(\n)"},
      {std::string_view("\0", 1), R"(\u0000)"},
      {"\x1f", R"(\u001f)"},
      {"é", "é"},
      {" ", " "},
      {"!", "!"},
      {"#", "#"},
      {"[", "["},
      {"]", "]"},
      {"\x7f", "\x7f"},
  };
  for (const auto& c : cases) {
    // Lengths up to 25 put each byte at the start, middle and end of the first eight-byte word,
    // across word boundaries, and into short tails. For example, at 8 of length 9 the byte stands
    // alone in the tail.
    for (std::size_t length = c.byte.size(); length <= 25; ++length) {
      for (std::size_t at = 0; at + c.byte.size() <= length; ++at) {
        const std::string before(at, 'a'), after(length - c.byte.size() - at, 'b');
        const std::string text = before + std::string(c.byte) + after;
        EXPECT_EQ(quoted(std::string_view(text)), "\"" + before + c.json + after + "\"")
            << c.json << " at " << at << " of " << length;
      }
    }
  }
}

TEST(JsonWriter, InvalidUtf8IsAnError) {
  for (std::string_view bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
    JsonWriter w(JsonWriter::Layout::Compact);
    // string() reports nothing here; the error surfaces only from finish(), with one fixed
    // message.
    w.string(bad);
    const Result<std::string> r = std::move(w).finish();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "invalid UTF-8 in a JSON string");
  }
}

TEST(JsonWriter, NonFiniteAndAbsentAreNull) {
  JsonWriter w(JsonWriter::Layout::Compact);
  w.begin_array();
  // Both the double and float overloads write null for NaN and the infinities. An empty optional
  // also gives null, while a present one writes its value, with ".0" for 2.0.
  w.number(std::numeric_limits<double>::quiet_NaN());
  w.number(std::numeric_limits<double>::infinity());
  w.number(-std::numeric_limits<float>::infinity());
  w.number_or_null(std::optional<double>());
  w.string_or_null(std::optional<std::string>());
  w.number_or_null(std::optional<double>(2.0));
  w.end_array();
  EXPECT_EQ(written(w), "[null,null,null,null,null,2.0]");
}

void write_sample(JsonWriter& w) {
  // Covers nested and empty containers, key followed by a value call, and member calls taking
  // text, a double, a float and an optional, where an empty optional writes null.
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.number(1.0);
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.end_array();
  w.key("b");
  w.begin_object();
  w.key("c");
  w.null();
  w.key("d");
  w.string("x");
  w.end_object();
  w.key("e");
  w.number(0.5f);
  w.member("f", "y\n");
  w.member("g", 2.5);
  w.member("h", 0.25f);
  w.member("i", std::optional<double>());
  w.member("j", std::optional<double>(-1.0));
  w.end_object();
}

// Fixed member names are copied by length, in overlapping pieces: every
// length up to the longest the results use comes out whole, in both layouts.
constexpr const char* kNamesOfEveryLength[] = {
    "a",
    "ab",
    "abc",
    "abcd",
    "abcde",
    "abcdef",
    "abcdefg",
    "abcdefgh",
    "abcdefghi",
    "abcdefghij",
    "abcdefghijk",
    "abcdefghijkl",
    "abcdefghijklm",
    "abcdefghijklmn",
    "abcdefghijklmno",
    "abcdefghijklmnop",
    "abcdefghijklmnopq",
    "abcdefghijklmnopqr",
    "abcdefghijklmnopqrs",
    "abcdefghijklmnopqrst",
    "abcdefghijklmnopqrstu",
    "abcdefghijklmnopqrstuv",
    "abcdefghijklmnopqrstuvw",
    "abcdefghijklmnopqrstuvwx",
    "abcdefghijklmnopqrstuvwxy",
    "abcdefghijklmnopqrstuvwxyz",
    "abcdefghijklmnopqrstuvwxyz0123456789_abcdefghijklmnopqrstuvwxyz"};

TEST(JsonWriter, FixedNamesOfEveryLength) {
  for (const auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Pretty}) {
    JsonWriter w(layout);
    w.begin_object();
    // The fold expression unrolls one member call per name, in array order.
    [&]<std::size_t... I>(std::index_sequence<I...>) { (w.member(kNamesOfEveryLength[I], "v"), ...); }
    (std::make_index_sequence<std::size(kNamesOfEveryLength)>());
    w.end_object();
    // Pretty puts each member on its own line, indented two spaces, with a space after the colon,
    // and closes the brace on a new line. Compact adds none of this whitespace.
    const bool pretty = layout == JsonWriter::Layout::Pretty;
    std::string expected = "{";
    for (std::size_t i = 0; i < std::size(kNamesOfEveryLength); ++i) {
      if (i != 0) expected += ",";
      if (pretty) expected += "\n  ";
      expected += std::string("\"") + kNamesOfEveryLength[i] + (pretty ? "\": \"v\"" : "\":\"v\"");
    }
    expected += pretty ? "\n}" : "}";
    EXPECT_EQ(written(w), expected);
  }
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace) {
  JsonWriter w(JsonWriter::Layout::Compact);
  write_sample(w);
  EXPECT_EQ(written(w), R"({"a":[1.0,{},[]],"b":{"c":null,"d":"x"},"e":0.5,"f":"y\n","g":2.5,"h":0.25,)"
                        R"("i":null,"j":-1.0})");
}

TEST(JsonWriter, PrettyLayoutTwoSpacesEmptyContainersInline) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  write_sample(w);
  EXPECT_EQ(written(w),
            "{\n"
            "  \"a\": [\n"
            "    1.0,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"b\": {\n"
            "    \"c\": null,\n"
            "    \"d\": \"x\"\n"
            "  },\n"
            "  \"e\": 0.5,\n"
            "  \"f\": \"y\\n\",\n"
            "  \"g\": 2.5,\n"
            "  \"h\": 0.25,\n"
            "  \"i\": null,\n"
            "  \"j\": -1.0\n"
            "}");
}

TEST(JsonWriter, EmptyTopLevelContainers) {
  for (auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Pretty}) {
    JsonWriter a(layout);
    // An empty container closes right after it opens, with no newline, even in the Pretty layout.
    a.begin_array();
    a.end_array();
    EXPECT_EQ(written(a), "[]");
    JsonWriter o(layout);
    o.begin_object();
    o.end_object();
    EXPECT_EQ(written(o), "{}");
  }
}

}  // namespace
}  // namespace dadeduzevov
