/*
 * Tests read_data_profile, which parses JSON text into the four optional fields of a DataProfile.
 * The input may be an object keyed by field name or an array of exactly four values in field
 * order. Unknown members are skipped, and null leaves a field unset. Every rejection has one exact
 * message that ends with the line and column where it was found. Further tests cover deep nesting
 * inside a skipped member, the nesting bound, and a text over 50 MiB.
 */
#include "core/analyzer/profile_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dadeduzevov {
namespace {

// A case pairs the input text with the profile it should read as.
struct ProfileCase {
  std::string_view json;
  DataProfile expected;
};

class ReadsProfile : public testing::TestWithParam<ProfileCase> {};

// The cases show that key_cardinality needs an integer (500.0 is rejected), that -0 is read as 0,
// that 1e-400 reads as 0.0 for a float field while 1e400 is out of range, and that a differently
// cased key such as "Key_Cardinality" counts as an unknown member.
TEST_P(ReadsProfile, AllFourFields) {
  const Result<DataProfile> r = read_data_profile(GetParam().json);
  ASSERT_TRUE(r.ok()) << r.message();
  const DataProfile& got = r.value();
  const DataProfile& want = GetParam().expected;
  // DataProfile is compared field by field.
  EXPECT_EQ(got.estimated_throughput_per_sec, want.estimated_throughput_per_sec);
  EXPECT_EQ(got.average_element_size_bytes, want.average_element_size_bytes);
  EXPECT_EQ(got.key_cardinality, want.key_cardinality);
  EXPECT_EQ(got.estimated_state_size_gb, want.estimated_state_size_gb);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadsProfile,
    testing::Values(
        ProfileCase{R"({"key_cardinality": 500, "other": {"x": [1, {"y": null}], "z": "s"}})",
                    {std::nullopt, std::nullopt, 500, std::nullopt}},
        ProfileCase{R"({"estimated_state_size_gb": 750})", {std::nullopt, std::nullopt, std::nullopt, 750.0}},
        ProfileCase{R"({"key_cardinality": null})", {}},
        ProfileCase{"{}", {}},
        ProfileCase{"[1000.0, 512, 50, 2.5]", {1000.0, 512, 50, 2.5}},
        ProfileCase{"[null, null, null, null]", {}},
        ProfileCase{" \n{\"estimated_throughput_per_sec\": 1e3,\n \"average_element_size_bytes\": "
                    "18446744073709551615}\r\n",
                    {1000.0, UINT64_MAX, std::nullopt, std::nullopt}},
        ProfileCase{R"({"estimated_state_size_gb": 1.5, "key_cardinality": 7, "Key_Cardinality": "x"})",
                    {std::nullopt, std::nullopt, 7, 1.5}},
        ProfileCase{R"({"a": [], "b": {}, "c": true, "d": null, "e": -2.5e-3, "f": "\u00e9\n"})", {}},
        ProfileCase{R"({"key_cardinality": -0, "estimated_throughput_per_sec": 1e-400})",
                    {0.0, std::nullopt, 0, std::nullopt}},
        ProfileCase{R"([0.1, 0, 0, 0.30000000000000004])", {0.1, 0, 0, 0.30000000000000004}}));
// clang-format on

struct ErrorCase {
  // The input text may contain NUL bytes, which is why some cases build it with the sv suffix.
  std::string_view json;
  std::string_view message;
};

class RejectsProfile : public testing::TestWithParam<ErrorCase> {};

// Each input must be rejected, and the whole message must match exactly, position included.
TEST_P(RejectsProfile, WithOneMessage) {
  const Result<DataProfile> r = read_data_profile(GetParam().json);
  ASSERT_FALSE(r.ok());
  // Lines and columns are 1-based, except for empty input, which reports column 0.
  EXPECT_EQ(r.message(), GetParam().message);
}

using namespace std::string_view_literals;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errors, RejectsProfile,
    testing::Values(
        ErrorCase{R"({"key_cardinality":1,"key_cardinality":1})",
                  "duplicate field `key_cardinality` at line 1 column 38"},
        ErrorCase{R"("x")", R"(invalid type: string "x", expected struct DataProfile at line 1 column 3)"},
        ErrorCase{R"("a\"b\n")",
                  R"(invalid type: string "a\"b\n", expected struct DataProfile at line 1 column 8)"},
        ErrorCase{"5", "invalid type: integer `5`, expected struct DataProfile at line 1 column 1"},
        ErrorCase{"2.5", "invalid type: floating point `2.5`, expected struct DataProfile at line 1 column 3"},
        ErrorCase{"null", "invalid type: unit value, expected struct DataProfile at line 1 column 4"},
        ErrorCase{"true", "invalid type: boolean `true`, expected struct DataProfile at line 1 column 4"},
        ErrorCase{R"({"key_cardinality": 500.0})",
                  "invalid type: floating point `500.0`, expected usize at line 1 column 25"},
        ErrorCase{R"({"key_cardinality": 1e3})",
                  "invalid type: floating point `1000.0`, expected usize at line 1 column 23"},
        ErrorCase{R"({"key_cardinality": -1})",
                  "invalid value: integer `-1`, expected usize at line 1 column 22"},
        ErrorCase{"{\"key_cardinality\":\n  -1}",
                  "invalid value: integer `-1`, expected usize at line 2 column 4"},
        ErrorCase{R"({"key_cardinality": 18446744073709551616})",
                  "invalid value: integer `18446744073709551616`, expected usize at line 1 column 40"},
        ErrorCase{R"({"average_element_size_bytes": "5"})",
                  R"(invalid type: string "5", expected usize at line 1 column 34)"},
        ErrorCase{R"({"key_cardinality": true})",
                  "invalid type: boolean `true`, expected usize at line 1 column 24"},
        ErrorCase{R"({"key_cardinality": [1]})",
                  "invalid type: sequence, expected usize at line 1 column 21"},
        ErrorCase{R"({"estimated_state_size_gb": {}})",
                  "invalid type: map, expected f64 at line 1 column 29"},
        ErrorCase{R"({"estimated_state_size_gb": "1.5"})",
                  R"(invalid type: string "1.5", expected f64 at line 1 column 33)"},
        ErrorCase{"[1.0, 512]",
                  "invalid length 2, expected struct DataProfile with 4 elements at line 1 column 10"},
        ErrorCase{"[]", "invalid length 0, expected struct DataProfile with 4 elements at line 1 column 2"},
        ErrorCase{"[1,2,3,4,5]", "trailing characters at line 1 column 10"},
        ErrorCase{"[1,2,3,4 , [5]]", "trailing characters at line 1 column 12"},
        ErrorCase{"[1, \"x\", 3, 4]", R"(invalid type: string "x", expected usize at line 1 column 7)"},
        ErrorCase{R"({"key_cardinality": 1} extra)", "trailing characters at line 1 column 24"},
        ErrorCase{"", "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"   ", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"x", "expected value at line 1 column 1"},
        ErrorCase{"{", "EOF while parsing an object at line 1 column 1"},
        ErrorCase{"[", "EOF while parsing a list at line 1 column 1"},
        ErrorCase{"[1,", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{R"({"key_cardinality": 1,})", "trailing comma at line 1 column 23"},
        ErrorCase{R"({"a" 1})", "expected `:` at line 1 column 6"},
        ErrorCase{R"({"a": 1 "b": 2})", "expected `,` or `}` at line 1 column 9"},
        ErrorCase{R"({1: 2})", "key must be a string at line 1 column 2"},
        ErrorCase{R"({"a": tru})", "expected ident at line 1 column 10"},
        ErrorCase{R"({"a": "x\u00zz"})", "invalid escape at line 1 column 9"},
        ErrorCase{R"({"a": "x)", "EOF while parsing a string at line 1 column 8"},
        ErrorCase{"{\"a\": \"x\ty\"}",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        ErrorCase{"{\"a\":\"x\0\"}"sv,
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
        ErrorCase{"{}\0"sv, "trailing characters at line 1 column 3"},
        ErrorCase{"{\"a\":1\0}"sv, "expected `,` or `}` at line 1 column 7"},
        ErrorCase{"{\"a\":\"\xff\"}", "invalid unicode code point at line 1 column 7"},
        ErrorCase{R"({"key_cardinality": 1e400})", "number out of range at line 1 column 21"},
        ErrorCase{R"({"estimated_throughput_per_sec": 1.8e308})",
                  "number out of range at line 1 column 40"},
        ErrorCase{R"({"a": 1.})", "invalid number at line 1 column 9"}));
// clang-format on

std::string nested_in_ignored_member(std::size_t depth) {
  // Builds {"x": followed by depth '[' and depth ']', then the key_cardinality member, so the
  // nesting sits entirely inside a member the reader skips.
  std::string json = "{\"x\": ";
  json.append(depth, '[');
  json.append(depth, ']');
  json += ", \"key_cardinality\": 3}";
  return json;
}

TEST(ReadProfile, DeepNestingInAnIgnoredMemberIsRead) {
  // A million levels inside a skipped member must still be read, and the field after them must
  // still be found.
  const Result<DataProfile> r = read_data_profile(nested_in_ignored_member(1'000'000));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value().key_cardinality, 3u);
}

TEST(ReadProfile, NestingBeyondTheBoundIsAClearError) {
  const Result<DataProfile> r = read_data_profile(nested_in_ignored_member(3'000'000));
  ASSERT_FALSE(r.ok());
  // The 6-character prefix fills columns 1 to 6, so column 1048582 is the 1,048,576th '['.
  EXPECT_EQ(r.message(), "recursion limit exceeded at line 1 column 1048582");
}

TEST(ReadProfile, FiftyMegabyteText) {
  // The 25 MiB string plus 2.5 million numbers of 12 characters each (30,000,000 bytes) bring the
  // text past 50 MiB, and the field to find comes last.
  std::string json = "{\"pad\": \"";
  json.append(25u << 20, 'a');
  json += "\", \"numbers\": [";
  for (int i = 0; i < 2'500'000; ++i) json += "123456789.5,";
  json += "0], \"estimated_state_size_gb\": 2.5}";
  // Guards the size so that the test cannot pass on a smaller input.
  ASSERT_GT(json.size(), 50u << 20);
  const Result<DataProfile> r = read_data_profile(json);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value().estimated_state_size_gb, 2.5);
}

}  // namespace
}  // namespace dadeduzevov
