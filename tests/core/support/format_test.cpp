/*
 * Checks the number and text formatting helpers against exact expected strings and against
 * reference implementations. format_plain, format_fixed and format_repr write doubles and floats
 * in set styles. append_json_number and write_json_number write JSON numbers into a string or a
 * caller's buffer. fill_in and Filling put arguments in place of "{}" placeholders. Where a helper
 * has a shorter path for common values, the tests sweep many values and compare the result with
 * std::to_chars or fmt::format, which take the general route, so any difference between the two
 * paths fails.
 */
#include "core/support/format.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dadeduzevov {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DoubleCase {
  double value;
  const char* text;
};

struct FloatCase {
  float value;
  const char* text;
};

TEST(FormatPlain, DoubleShortestNeverExponentNoFractionWhenIntegral) {
  // Shortest round-trip digits are written out in full with no exponent, so 1e20 becomes 21 digits
  // and 1.5e-7 gets six zeros after the point. Negative zero keeps its sign, and non-finite values
  // get fixed words.
  const DoubleCase cases[] = {
      {4.0, "4"},
      {4.5, "4.5"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-2.25, "-2.25"},
      {123456.789, "123456.789"},
      {0.0, "0"},
      {-0.0, "-0"},
      {kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_plain(c.value), c.text) << c.text;
}

TEST(FormatPlain, FloatUsesItsOwnWidth) {
  // The float overload picks the shortest digits that read back as the same float, so 0.85f gives
  // "0.85". 16777216 is 2^24, the last point where every integer is exactly representable in a
  // float.
  const FloatCase cases[] = {
      {0.85f, "0.85"},           {0.5f, "0.5"},          {1.0f, "1"},     {0.1f, "0.1"},
      {16777216.0f, "16777216"}, {1e10f, "10000000000"}, {0.72f, "0.72"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_plain(c.value), c.text) << c.text;
  // Widened to 64 bits, the same value has a long expansion.
  EXPECT_EQ(format_plain(static_cast<double>(0.85f)), "0.8500000238418579");
}

TEST(FormatFixed, RoundsTheExactValueTiesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Rounding works on the stored binary value. 0.125 and 0.375 are exact ties, so they go to the
  // even digit (0.12, 0.38). The literal 2.675 is stored just below 2.675, so it rounds down to
  // 2.67. -0.001 rounds to zero but keeps its minus sign.
  const Case cases[] = {
      {82.5, 0, "82"},    {83.5, 0, "84"},    {750.0, 0, "750"},    {291.6666666666667, 1, "291.7"},
      {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.675, 2, "2.67"},   {3.0, 2, "3.00"},
      {76.0, 2, "76.00"}, {42.0, 1, "42.0"},  {-0.001, 2, "-0.00"}, {1e22, 1, "10000000000000000000000.0"},
      {kNaN, 2, "NaN"},   {kInf, 2, "inf"},   {-kInf, 0, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.text;
  // The largest double fits the buffer.
  const std::string max = format_fixed(std::numeric_limits<double>::max(), 3);
  // The largest double is about 1.8e308, so it has 309 integer digits; the point and three
  // decimals bring the text to 313 characters.
  EXPECT_EQ(max.size(), 309u + 4u);
  EXPECT_EQ(max.substr(0, 6), "179769");
}

// Whole amounts below 2^53 are rounded without the general digit generation;
// they must round as it does: the exact value, ties to even, the sign kept.
TEST(FormatFixed, NoDecimalsRoundsAsTheGeneralRoad) {
  // The listed values cover exact ties, the largest double below 0.5, negatives that round to
  // negative zero, and 4503599627370495.5 (2^52 minus a half, the last double with a half
  // fraction). They also cover 2^53 - 1 and 2^53, and a literal beyond 2^53 that reads as a
  // neighbouring double.
  std::vector<double> values = {0.5,
                                1.5,
                                2.5,
                                -0.5,
                                -1.5,
                                -2.5,
                                0.49999999999999994,
                                -0.4,
                                -0.0,
                                0.0,
                                82.5,
                                83.5,
                                1e15 + 0.5,
                                4503599627370495.5,
                                9007199254740991.0,
                                9007199254740992.0,
                                -9007199254740993.0};
  // A fixed seed makes the random sample the same on every run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  for (int i = 0; i < 100000; ++i) values.push_back(any(random));
  // Quarter steps from -500 to 500 give every exact half and quarter in that range, which are the
  // tie and near-tie cases.
  for (int i = -2000; i <= 2000; ++i) values.push_back(i / 4.0);
  for (const double v : values) {
    char buf[400];
    // std::to_chars in fixed form with precision 0 rounds the exact value, which makes it the
    // reference for the shorter path.
    const std::string expected(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0).ptr);
    ASSERT_EQ(format_fixed(v, 0), expected) << v;
  }
}

TEST(FormatRepr, AlwaysAFractionExponentOutsideTheMiddleRange) {
  // Plain notation is used only while the value lies between 1e-4 and 1e16. 0.0001 stays plain but
  // 1e-5 switches to an exponent, and 9999999999999998.0, just below 1e16, stays plain. Values in
  // plain notation always show a fraction, even when it is ".0".
  const DoubleCase cases[] = {
      {2.0, "2.0"},
      {0.85, "0.85"},
      {100.0, "100.0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.0001, "0.0001"},
      {1e-5, "1e-5"},
      {1.5e-7, "1.5e-7"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {9999999999999998.0, "9999999999999998.0"},
      {-2.5e20, "-2.5e20"},
      {kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_repr(c.value), c.text) << c.text;
  EXPECT_EQ(format_repr(0.85f), "0.85");
  EXPECT_EQ(format_repr(1.0f), "1.0");
}

TEST(JsonNumber, DoubleShortestWithPointOrExponent) {
  // The thresholds differ from format_repr. 1e-5 stays plain as "0.00001" while 1e-6 takes an
  // exponent. 1e15 is plain and 1e16 is not. Extremes such as the largest double and the smallest
  // subnormal keep all their shortest digits.
  const DoubleCase cases[] = {
      {3.0, "3.0"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-0.5, "-0.5"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {12345678901234567890.0, "1.2345678901234567e19"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

TEST(JsonNumber, FloatInItsOwnShortestForm) {
  // Floats use their own thresholds: 1e12f is plain but 1e13f takes an exponent, and 1e-6f is
  // plain where the double 1e-6 was not.
  const FloatCase cases[] = {
      {0.85f, "0.85"}, {0.9f, "0.9"},       {0.72f, "0.72"},
      {1.0f, "1.0"},   {0.0f, "0.0"},       {1e12f, "1000000000000.0"},
      {1e13f, "1e13"}, {1e-6f, "0.000001"}, {1e-7f, "1e-7"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

// The JSON form of a value in the plain range, by another road: the shortest
// fixed digits std::to_chars gives, with ".0" when they have no point.
template <class F>
std::string plain_json_reference(F value) {
  char buf[64];
  // With no precision given, std::to_chars in fixed form writes the shortest digits that read back
  // as the same value.
  std::string text(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed).ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Reads "{hundredths / 100}" as F, as a literal in the source would be.
template <class F>
F from_hundredths(long long hundredths) {
  char text[32];
  // The sign is written separately and the division is done on the magnitude, so values under one
  // keep their minus sign. For example, -5 gives "-0.05" and -1205 gives "-12.05"; %02lld keeps
  // the leading zero of "05".
  const int size = std::snprintf(text, sizeof text, "%s%lld.%02lld", hundredths < 0 ? "-" : "",
                                 std::llabs(hundredths) / 100, std::llabs(hundredths) % 100);
  F value{};
  // from_chars rounds to the nearest F, just as a literal in the source would be rounded.
  std::from_chars(text, text + size, value);
  return value;
}

template <class F>
void expect_json_as_reference(F value) {
  std::string out;
  append_json_number(out, value);
  // The value is widened to double so the failure message prints a float as a number.
  ASSERT_EQ(out, plain_json_reference(value)) << static_cast<double>(value);
}

// Whole numbers of hundredths take a shorter road than other values; it must
// give the same text. Every float of hundredths below 1000 (and a little
// beyond), every double of hundredths below 10,000 and a sample up to 10^7.
TEST(JsonNumber, HundredthsWrittenAsTheirShortestDigits) {
  // The float sweep covers plus or minus 1001.00 and the double sweep plus or minus 10000.00, each
  // in steps of a hundredth.
  for (long long h = -100100; h <= 100100; ++h) expect_json_as_reference(from_hundredths<float>(h));
  for (long long h = -1000000; h <= 1000000; ++h) expect_json_as_reference(from_hundredths<double>(h));
  std::mt19937_64 random(20);
  std::uniform_int_distribution<long long> wide(-1000000000LL, 1000000000LL);
  for (int i = 0; i < 200000; ++i) expect_json_as_reference(from_hundredths<double>(wide(random)));
  // Hundredths on either side of one million, in both signs.
  for (const long long h : {99999999LL, 100000000LL, 100000001LL, -100000000LL}) {
    expect_json_as_reference(from_hundredths<double>(h));
  }
  // Values next to hundredths, which are not themselves hundredths.
  for (const double v : {std::nextafter(0.85, 1.0), std::nextafter(100.0, 0.0), 0.005, 1e-3, 999999.995}) {
    expect_json_as_reference(v);
  }
  for (const float v : {std::nextafter(0.85f, 1.0f), std::nextafter(100.0f, 0.0f), 0.005f, 999.995f}) {
    expect_json_as_reference(v);
  }
}

TEST(JsonNumber, WrittenIntoABufferAsAppended) {
  for (const double v : {0.0, -0.0, 3.0, 0.85, 1e16, 1.5e-7, -1.7976931348623157e308, 5e-324}) {
    // The extremes tested here, including the largest magnitudes and the smallest subnormals, must
    // fit in a buffer of kMaxJsonNumber. write_json_number returns one past the last byte it
    // wrote.
    char buf[kMaxJsonNumber];
    std::string out;
    append_json_number(out, v);
    EXPECT_EQ(std::string(buf, write_json_number(buf, v)), out);
  }
  for (const float v : {0.0f, -0.0f, 0.9f, 1e13f, -3.4028235e38f, 1e-45f}) {
    char buf[kMaxJsonNumber];
    std::string out;
    append_json_number(out, v);
    EXPECT_EQ(std::string(buf, write_json_number(buf, v)), out);
  }
}

// fill_in() writes what fmt's "{}" wrote for every argument it takes: the
// texts and integers of all the widths the analyzers pass.
template <class... Args>
void expect_as_fmt(std::string_view pattern, const Args&... args) {
  // The pattern is a runtime string, so fmt needs fmt::runtime rather than a compile-time format
  // check.
  EXPECT_EQ(fill_in(pattern, args...), fmt::format(fmt::runtime(pattern), args...)) << pattern;
}

TEST(Fill, IntegersAsFmtWritesThem) {
  std::vector<std::int64_t> signed_values = {0,
                                             1,
                                             -1,
                                             9,
                                             10,
                                             -10,
                                             99,
                                             100,
                                             1000000,
                                             std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()};
  std::vector<std::uint64_t> unsigned_values = {
      0, 7, 10, 4294967295u, 4294967296u, std::numeric_limits<std::uint64_t>::max()};
  std::mt19937_64 random(11);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t bits = random();
    // Shifting by a random amount spreads the values across every bit length. For example, a shift
    // of 60 leaves at most 4 bits, so numbers of every digit count appear, not only 19- and
    // 20-digit ones.
    unsigned_values.push_back(bits >> (bits % 64));
    signed_values.push_back(static_cast<std::int64_t>(bits) >> (bits % 64));
  }
  for (const std::uint64_t v : unsigned_values) {
    expect_as_fmt("Pipeline has {} sinks (fan-out)", v);
    expect_as_fmt("{}", static_cast<std::size_t>(v));
    // Each cast wraps the value to the narrower type, so every width is compared with what fmt
    // prints for that same type.
    expect_as_fmt("({})", static_cast<std::uint32_t>(v));
    expect_as_fmt("{} ms", static_cast<std::uint16_t>(v));
    expect_as_fmt("{}", static_cast<unsigned char>(v));
  }
  for (const std::int64_t v : signed_values) {
    expect_as_fmt("threshold {} MB", v);
    expect_as_fmt("{}", static_cast<int>(v));
    expect_as_fmt("{}", static_cast<short>(v));
    expect_as_fmt("{}", static_cast<signed char>(v));
  }
}

TEST(Fill, TextsAsFmtWritesThem) {
  const std::string owned = "ParseJson";
  const std::string long_text(3000, 'k');
  const std::string with_nul("a\0b", 3);
  const std::string_view view = "customer_id";
  expect_as_fmt("'{}' lacks error handling", owned);
  expect_as_fmt("Aggregating by '{}' likely creates key skew", view);
  expect_as_fmt("[{}]", long_text);
  expect_as_fmt("<{}>", with_nul);
  expect_as_fmt("{}{}", "", std::string_view());
  expect_as_fmt("Reliability score: {}/100 | Error handling: {}", "40", "\xE2\x9C\x93");
  // An argument holding "{}" is copied, not filled again.
  expect_as_fmt("{} and {}", "{}", 2);
}

TEST(Fill, PlaceholdersAnywhereAndArgumentsLeftOver) {
  expect_as_fmt("No placeholder at all");
  expect_as_fmt("No placeholder, one argument left over", 1);
  expect_as_fmt("");
  expect_as_fmt("{}", "whole");
  expect_as_fmt("{}{}{}", 1, "two", 3u);
  expect_as_fmt("{} at the start, at the end {}", 1, 2);
  expect_as_fmt("The title uses both ({}) and ({})", 7, "key");
  expect_as_fmt("The description uses the first ({}) only", 7, "key");
  // Many arguments in one pattern, each in its own place.
  expect_as_fmt("Estimated monthly cost: ${} ({}) | Compute: ${} | Shuffle: ${} | State: ${}{}", "750",
                "high", "300", "250", std::string("200"), std::string_view(" | informed by data profile"));
}

TEST(Fill, APlaceholderWithoutAnArgumentIsAFault) {
  // Too few arguments for the placeholders throws. Filling also throws with nine arguments and
  // only one placeholder, even though leftover arguments are accepted elsewhere, so here the
  // rejection comes from the argument count.
  EXPECT_THROW(fill_in("{} and {}", 1), std::invalid_argument);
  EXPECT_THROW(fill_in("{}"), std::invalid_argument);
  const std::vector<FillArg> nine(9, FillArg(1));
  EXPECT_THROW(Filling("{}", nine), std::invalid_argument);
}

TEST(Fill, WritesExactlyTheSizeItMeasures) {
  const std::string text = "0123456789";
  const FillArg args[] = {FillArg(text), FillArg(-42), FillArg(std::string_view())};
  for (const std::string_view pattern : {"{}", "a{}b{}c{}d", "{}{}", "no placeholder", "{", "{{}", "x{"}) {
    const Filling filling(pattern, args);
    // One extra '#' past the measured size acts as a sentinel: if write() went beyond size(), the
    // last byte would change.
    std::string out(filling.size() + 1, '#');
    EXPECT_EQ(filling.write(out.data()), out.data() + filling.size()) << pattern;
    EXPECT_EQ(out.back(), '#');
    EXPECT_EQ(out.substr(0, filling.size()), filling.text());
  }
  // "{{}" shows that a "{" not followed by "}" is copied as it stands, and the "{}" after it is
  // still filled.
  EXPECT_EQ(Filling("{{}", args).text(), "{0123456789");  // a brace outside "{}" as it stands
}

}  // namespace
}  // namespace dadeduzevov
