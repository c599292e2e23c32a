/*
 * Tests RulesConfig: its built-in defaults, loading from YAML text with load_from_str, and the
 * exact error messages for rejected input. A load starts from the defaults, and only keys present
 * in the text replace them. Each load case therefore states its expected config as a change
 * applied to a default RulesConfig, and expect_same compares every field. Unknown or
 * differently-cased keys are ignored at any depth. Wrong types, out-of-range integers, duplicate
 * keys, multiple documents, unknown aliases and YAML syntax errors fail with a message that gives
 * line and column.
 */
#include "core/rules/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dadeduzevov {
namespace {

using Words = std::vector<std::string>;
// The default high-risk key words, which both the hotkey and spark_join sections use.
const Words kNineWords = {"customer",     "tenant", "org",     "account", "user",
                          "organization", "client", "partner", "company"};
const Words kFiveWords = {"hour", "day", "date", "month", "timestamp"};

// Pins every default the load cases build on; 1073741824 is 2^30 bytes.
TEST(RulesDefaults, BuiltInValues) {
  const RulesConfig c;
  EXPECT_EQ(c.hotkey.high_risk_patterns, kNineWords);
  EXPECT_EQ(c.hotkey.medium_risk_patterns, kFiveWords);
  EXPECT_EQ(c.hotkey.low_cardinality_threshold, 1000u);
  EXPECT_EQ(c.hotkey.high_cardinality_downgrade_threshold, 100000u);
  EXPECT_EQ(c.cost.dataflow_shuffle_cost_per_gb, 0.3);
  EXPECT_EQ(c.cost.worker_machine_cost_per_hour, 0.35);
  EXPECT_EQ(c.cost.persistent_disk_cost_per_gb_month, 0.04);
  EXPECT_EQ(c.spark_join.high_risk_patterns, kNineWords);
  EXPECT_EQ(c.spark_join.broadcast_threshold_high_risk_bytes, 1073741824);
  EXPECT_EQ(c.spark_join.low_cardinality_threshold, 1000u);
  EXPECT_EQ(c.spark_join.high_cardinality_downgrade_threshold, 100000u);
  EXPECT_EQ(c.state.large_measured_state_size_gb, 500.0);
}

// Floats compare bit for bit, so NaN and infinities can be expected too.
void expect_same_float(double got, double want, const char* name) {
  // NaN never equals itself, so two NaNs are accepted through the isnan test, while infinities
  // match through ==.
  EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << name << ": " << got;
}

// Compares field by field so that a mismatch names the field; the doubles go through
// expect_same_float so that NaN and infinite loads can be checked.
void expect_same(const RulesConfig& got, const RulesConfig& want) {
  EXPECT_EQ(got.hotkey.high_risk_patterns, want.hotkey.high_risk_patterns);
  EXPECT_EQ(got.hotkey.medium_risk_patterns, want.hotkey.medium_risk_patterns);
  EXPECT_EQ(got.hotkey.low_cardinality_threshold, want.hotkey.low_cardinality_threshold);
  EXPECT_EQ(got.hotkey.high_cardinality_downgrade_threshold,
            want.hotkey.high_cardinality_downgrade_threshold);
  expect_same_float(got.cost.dataflow_shuffle_cost_per_gb, want.cost.dataflow_shuffle_cost_per_gb, "shuffle");
  expect_same_float(got.cost.worker_machine_cost_per_hour, want.cost.worker_machine_cost_per_hour, "worker");
  expect_same_float(got.cost.persistent_disk_cost_per_gb_month, want.cost.persistent_disk_cost_per_gb_month,
                    "disk");
  EXPECT_EQ(got.spark_join.high_risk_patterns, want.spark_join.high_risk_patterns);
  EXPECT_EQ(got.spark_join.broadcast_threshold_high_risk_bytes,
            want.spark_join.broadcast_threshold_high_risk_bytes);
  EXPECT_EQ(got.spark_join.low_cardinality_threshold, want.spark_join.low_cardinality_threshold);
  EXPECT_EQ(got.spark_join.high_cardinality_downgrade_threshold,
            want.spark_join.high_cardinality_downgrade_threshold);
  expect_same_float(got.state.large_measured_state_size_gb, want.state.large_measured_state_size_gb, "state");
}

// One load case: a name that becomes the generated test name, the YAML text, and the change that
// turns the defaults into the expected config.
struct LoadCase {
  std::string_view name;
  std::string yaml;
  void (*change)(RulesConfig&);  // applied to the defaults to give the expected set
};

// Used where the YAML must leave every default as it is.
void no_change(RulesConfig&) {}

// Builds ten anchored lists, a through j, each of nine entries referring to the level before, so
// fully expanding j would give 9^10, about 3.5 billion, strings; use is appended after them. The
// load case never refers to an anchor and must succeed. The error case uses *j as a pattern list
// and fails because j's first element, *i, is a sequence where a string is expected.
std::string billion_laughs(std::string_view use) {
  std::string text = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char level = 'b'; level <= 'j'; ++level) {
    text += std::string(1, level) + ": &" + level + " [";
    // Produces nine aliases like "*a, *a, ...", with no comma before the first.
    for (int i = 0; i < 9; ++i) text += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
    text += "]\n";
  }
  return text + std::string(use);
}

class LoadsRules : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadsRules, FromYaml) {
  const Result<RulesConfig> r = RulesConfig::load_from_str(GetParam().yaml);
  ASSERT_TRUE(r.ok()) << r.message();
  // A default-constructed RulesConfig holds the built-in values pinned by RulesDefaults.
  RulesConfig want;
  GetParam().change(want);
  expect_same(r.value(), want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadsRules,
    testing::Values(
        LoadCase{"Empty", "", no_change},
        LoadCase{"CommentsOnly", "# rules\n\n   # none yet\n", no_change},
        LoadCase{"DocumentMarkerOnly", "---\n", no_change},
        LoadCase{"EmptySection", "hotkey:\n", no_change},
        LoadCase{"EmptyFlowMapping", "hotkey: {}\n", no_change},
        LoadCase{"EmptyPatternList", "hotkey:\n  high_risk_patterns:\n",
                 [](RulesConfig& c) { c.hotkey.high_risk_patterns.clear(); }},
        LoadCase{"OnePrice", "cost:\n  worker_machine_cost_per_hour: 1.0\n",
                 [](RulesConfig& c) { c.cost.worker_machine_cost_per_hour = 1.0; }},
        LoadCase{"UnknownKeysAtEveryLevel",
                 "flink:\n  checkpoint: {interval: [1, {a: b}]}\nHotKey:\n  low_cardinality_threshold: 1\n"
                 "hotkey:\n  flink: [x]\n  Low_Cardinality_Threshold: 5\n",
                 no_change},
        LoadCase{"SectionsAreIndependent", "spark_join:\n  high_risk_patterns: [tenant_id]\n",
                 [](RulesConfig& c) { c.spark_join.high_risk_patterns = {"tenant_id"}; }},
        LoadCase{"EveryField",
                 "hotkey:\n"
                 "  high_risk_patterns: [a, \"b c\", 3, true, ~, '']\n"
                 "  medium_risk_patterns:\n    - hour\n"
                 "  low_cardinality_threshold: 0x10\n"
                 "  high_cardinality_downgrade_threshold: 18446744073709551615\n"
                 "cost:\n"
                 "  dataflow_shuffle_cost_per_gb: 1\n"
                 "  worker_machine_cost_per_hour: -0.5\n"
                 "  persistent_disk_cost_per_gb_month: .inf\n"
                 "spark_join:\n"
                 "  broadcast_threshold_high_risk_bytes: -9223372036854775808\n"
                 "  low_cardinality_threshold: 0\n"
                 "  high_cardinality_downgrade_threshold: +7\n"
                 "state:\n"
                 "  large_measured_state_size_gb: .nan\n",
                 [](RulesConfig& c) {
                   // Scalars of any kind in a pattern list are kept as their source text: 3, true
                   // and ~ become strings, and '' becomes an empty one.
                   c.hotkey.high_risk_patterns = {"a", "b c", "3", "true", "~", ""};
                   c.hotkey.medium_risk_patterns = {"hour"};
                   // 0x10 is read as hexadecimal, giving 16.
                   c.hotkey.low_cardinality_threshold = 16;
                   // The largest u64 loads without overflow.
                   c.hotkey.high_cardinality_downgrade_threshold = UINT64_MAX;
                   c.cost.dataflow_shuffle_cost_per_gb = 1.0;
                   // A negative price is accepted as it is.
                   c.cost.worker_machine_cost_per_hour = -0.5;
                   // .inf loads as positive infinity.
                   c.cost.persistent_disk_cost_per_gb_month = std::numeric_limits<double>::infinity();
                   // The smallest i64 loads exactly.
                   c.spark_join.broadcast_threshold_high_risk_bytes = INT64_MIN;
                   // A zero threshold is accepted.
                   c.spark_join.low_cardinality_threshold = 0;
                   // A leading '+' is accepted.
                   c.spark_join.high_cardinality_downgrade_threshold = 7;
                   // .nan loads as NaN, which expect_same_float accepts.
                   c.state.large_measured_state_size_gb = std::numeric_limits<double>::quiet_NaN();
                 }},
        LoadCase{"QuotedKeysMatch", "\"cost\": {'worker_machine_cost_per_hour': 2}\n",
                 [](RulesConfig& c) { c.cost.worker_machine_cost_per_hour = 2.0; }},
        LoadCase{"AliasForSections",
                 "base: &b\n  low_cardinality_threshold: 5\nhotkey: *b\nspark_join: *b\n",
                 [](RulesConfig& c) {
                   // One anchored mapping aliased into two sections sets the field in both, while
                   // its own key, base, is ignored as unknown.
                   c.hotkey.low_cardinality_threshold = 5;
                   c.spark_join.low_cardinality_threshold = 5;
                 }},
        LoadCase{"AnchoredDocument", "--- &r\nstate: {large_measured_state_size_gb: 1.5}\n",
                 [](RulesConfig& c) { c.state.large_measured_state_size_gb = 1.5; }},
        LoadCase{"AliasForPatterns", "words: &w [x, y]\nhotkey:\n  medium_risk_patterns: *w\n",
                 [](RulesConfig& c) { c.hotkey.medium_risk_patterns = {"x", "y"}; }},
        LoadCase{"BillionLaughsSkipped", billion_laughs("state: {large_measured_state_size_gb: 2}\n"),
                 [](RulesConfig& c) { c.state.large_measured_state_size_gb = 2.0; }}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });
// clang-format on

struct ErrorCase {
  std::string yaml;
  // Compared against the whole message, position included.
  std::string_view message;
};

class RejectsRules : public testing::TestWithParam<ErrorCase> {};

// Lines and columns in the messages are one-based. A quoted '5' or 0x1_0 counts as a string where
// a number is expected, and 200 nested '[' stop at the recursion limit at column 131.
TEST_P(RejectsRules, WithOneMessage) {
  const Result<RulesConfig> r = RulesConfig::load_from_str(GetParam().yaml);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), GetParam().message);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errors, RejectsRules,
    testing::Values(
        ErrorCase{"state: 5\n", "invalid type: integer `5`, expected struct StateRules at line 1 column 8"},
        ErrorCase{"state: 1.5\n",
                  "invalid type: floating point `1.5`, expected struct StateRules at line 1 column 8"},
        ErrorCase{"- a\n", "invalid type: sequence, expected struct RulesConfig at line 1 column 1"},
        ErrorCase{"~\n", "invalid type: unit value, expected struct RulesConfig at line 1 column 1"},
        ErrorCase{"null", "invalid type: unit value, expected struct RulesConfig at line 1 column 1"},
        ErrorCase{"'x'", R"(invalid type: string "x", expected struct RulesConfig at line 1 column 1)"},
        ErrorCase{"--- ''", R"(invalid type: string "", expected struct RulesConfig at line 1 column 5)"},
        ErrorCase{"42", "invalid type: integer `42`, expected struct RulesConfig at line 1 column 1"},
        ErrorCase{"cost: {}\ncost: {}\n", "duplicate field `cost` at line 2 column 1"},
        ErrorCase{"state:\n  large_measured_state_size_gb: 1\n  large_measured_state_size_gb: 1\n",
                  "duplicate field `large_measured_state_size_gb` at line 3 column 3"},
        ErrorCase{"hotkey: ~", "invalid type: unit value, expected struct HotKeyRules at line 1 column 9"},
        ErrorCase{"cost: null", "invalid type: unit value, expected struct CostRules at line 1 column 7"},
        ErrorCase{"spark_join: []", "invalid type: sequence, expected struct SparkJoinRules at line 1 column 13"},
        ErrorCase{"hotkey: ''", R"(invalid type: string "", expected struct HotKeyRules at line 1 column 9)"},
        ErrorCase{"hotkey: {low_cardinality_threshold: -1}",
                  "invalid value: integer `-1`, expected u64 at line 1 column 37"},
        ErrorCase{"hotkey: {low_cardinality_threshold: 18446744073709551616}",
                  "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 37"},
        ErrorCase{"hotkey: {low_cardinality_threshold: 1.5}",
                  "invalid type: floating point `1.5`, expected u64 at line 1 column 37"},
        ErrorCase{"hotkey: {low_cardinality_threshold: '5'}",
                  R"(invalid type: string "5", expected u64 at line 1 column 37)"},
        ErrorCase{"hotkey: {low_cardinality_threshold: true}",
                  "invalid type: boolean `true`, expected u64 at line 1 column 37"},
        ErrorCase{"hotkey:\n  low_cardinality_threshold:\n",
                  "invalid type: unit value, expected u64 at line 2 column 29"},
        ErrorCase{"spark_join: {broadcast_threshold_high_risk_bytes: 9223372036854775808}",
                  "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 51"},
        ErrorCase{"spark_join: {low_cardinality_threshold: 0x1_0}",
                  R"(invalid type: string "0x1_0", expected u64 at line 1 column 41)"},
        ErrorCase{"cost: {dataflow_shuffle_cost_per_gb: cheap}",
                  R"(invalid type: string "cheap", expected f64 at line 1 column 38)"},
        ErrorCase{"cost: {dataflow_shuffle_cost_per_gb: [1]}",
                  "invalid type: sequence, expected f64 at line 1 column 38"},
        ErrorCase{"hotkey: {high_risk_patterns: x}",
                  R"(invalid type: string "x", expected a sequence at line 1 column 30)"},
        ErrorCase{"hotkey: {high_risk_patterns: {a: b}}",
                  "invalid type: map, expected a sequence at line 1 column 30"},
        ErrorCase{"hotkey: {high_risk_patterns: [[a]]}",
                  "invalid type: sequence, expected a string at line 1 column 31"},
        ErrorCase{"{[a]: 1}", "invalid type: sequence, expected field identifier at line 1 column 2"},
        ErrorCase{"hotkey: {{a: b}: 1}", "invalid type: map, expected field identifier at line 1 column 10"},
        ErrorCase{billion_laughs("hotkey:\n  high_risk_patterns: *j\n"),
                  "invalid type: sequence, expected a string at line 9 column 4"},
        ErrorCase{"x: " + std::string(200, '['), "recursion limit exceeded at line 1 column 131"},
        ErrorCase{"a: 1\n---\nb: 2\n",
                  "deserializing from YAML containing more than one document is not supported at line 2 column 1"},
        ErrorCase{"hotkey: *h\n", "unknown anchor at line 1 column 9"},
        ErrorCase{"hotkey:\n  high_risk_patterns: [a\n",
                  "did not find expected ',' or ']' at line 3 column 1, while parsing a flow sequence at line 2 column 23"},
        ErrorCase{"cost: a: b\n", "mapping values are not allowed in this context at line 1 column 8"}));
// clang-format on

}  // namespace
}  // namespace dadeduzevov
