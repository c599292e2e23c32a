/*
 * Tests the hot-key analyzer. A parameterized table feeds single keys, optional data profiles and
 * edited rules to assess_key_risk, and compares the one finding against a builder for each
 * expected kind. Whole-pipeline runs check which grouping steps give findings, the counting
 * metrics, the summary and the confidence. The cases pin the order of decisions: a measured
 * cardinality above zero and below the low threshold wins over any key pattern. Otherwise high
 * patterns are tried before medium ones on the lower-cased key, and a large measured cardinality
 * downgrades a high match to Medium.
 */
#include "core/analyzers/hotkey.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Shared recommendation of the high-risk and downgraded findings.
const char* const kSharding =
    "Apply key sharding strategy: append a UUID or hash to distribute load. Example: sharded_key = "
    "(customer_id, hash(data) % num_shards)";

// The pattern-only high-risk finding; the cases give 0.82 confidence when no cardinality was
// measured and 0.88 when one was.
ExpectedFinding high_risk(const std::string& key, float confidence) {
  return {.id = "HOTKEY_HIGH_RISK",
          .severity = RiskSeverity::High,
          .finding_type = FindingType::PerformanceRisk,
          .title = "High hot-key probability on '" + key + "'",
          .description = "Aggregating by '" + key +
                         "' likely creates key skew. This key domain has high cardinality variance (e.g., "
                         "some customers generate 100x more data than others), creating worker imbalance.",
          .affected_nodes = {},
          .recommendation = kSharding,
          .estimated_impact = Impact{3.0, 500.0, 5.0},
          .confidence = confidence};
}

// A high-pattern key whose measured cardinality reached the downgrade threshold: same id, title
// and recommendation, but Medium severity, confidence 0.88 and a description quoting c.
ExpectedFinding downgraded(const std::string& key, const std::string& c) {
  ExpectedFinding f = high_risk(key, 0.88f);
  f.severity = RiskSeverity::Medium;
  f.description = "Aggregating by '" + key +
                  "' matches a high-risk key pattern, but the supplied data profile measured a large key "
                  "cardinality (" +
                  c + "), which reduces the likelihood of a small number of keys dominating traffic.";
  return f;
}

// c is the cardinality as decimal text. With no key the key text is "unknown", as NoKeyMeasuredLow
// shows; confidence is a fixed 0.9.
ExpectedFinding measured_low(const std::string& key, const std::string& c) {
  return {.id = "HOTKEY_LOW_CARDINALITY_MEASURED",
          .severity = RiskSeverity::Critical,
          .finding_type = FindingType::PerformanceRisk,
          .title = "Measured key cardinality (" + c + ") on '" + key + "' is dangerously low",
          .description = "The supplied data profile reports only " + c + " distinct key(s) for '" + key +
                         "'. With this few partitions, traffic concentrates on a handful of workers "
                         "regardless of what the key expression looks like.",
          .affected_nodes = {},
          .recommendation =
              "Add a synthetic sharding dimension (e.g., hash(payload) % N) to fan this key "
              "out across more partitions before aggregating.",
          .estimated_impact = Impact{4.0, 800.0, 100.0},
          .confidence = 0.9f};
}

// Medium findings carry no affected-records estimate, and their confidence does not depend on the
// profile.
ExpectedFinding medium_risk(const std::string& key) {
  return {.id = "HOTKEY_MEDIUM_RISK",
          .severity = RiskSeverity::Medium,
          .finding_type = FindingType::PerformanceRisk,
          .title = "Moderate hot-key risk on '" + key + "'",
          .description = "Aggregating by '" + key +
                         "' may create time-based skew, especially with time zones or peak hours.",
          .affected_nodes = {},
          .recommendation =
              "Monitor key distribution at runtime. Consider combining with a dimension to "
              "spread load (e.g., customer_id + hour).",
          .estimated_impact = Impact{1.5, 200.0, std::nullopt},
          .confidence = 0.65f};
}

// Info-level result for a key that matches no pattern: no recommendation or impact. Pipeline runs
// leave it out of their findings.
ExpectedFinding low_risk(const std::string& key) {
  return {.id = "HOTKEY_LOW_RISK",
          .severity = RiskSeverity::Info,
          .finding_type = FindingType::PerformanceRisk,
          .title = "Low hot-key risk on '" + key + "'",
          .description = "Key domain appears well-distributed",
          .affected_nodes = {},
          .recommendation = std::nullopt,
          .estimated_impact = std::nullopt,
          .confidence = 0.6f};
}

// Starts from the default rules and applies one edit, so each case states only what it changes.
HotKeyRules rules_with(const std::function<void(HotKeyRules&)>& change) {
  HotKeyRules rules;
  change(rules);
  return rules;
}

struct KeyCase {
  const char* label;
  std::optional<std::string> key;
  std::optional<DataProfile> profile;
  ExpectedFinding expected;
  // Defaults to HotKeyRules{}, whose low threshold is 1000 and downgrade threshold 100000 as the
  // boundary cases show.
  HotKeyRules rules = {};
};

class AssessKeyRisk : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AssessKeyRisk, GivesOneFinding) {
  const KeyCase& c = GetParam();
  // A fresh analyzer per case, built with that case's rules.
  expect_finding(HotKeyAnalyzer(c.rules).assess_key_risk(c.key, c.profile), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, AssessKeyRisk,
    ::testing::Values(
        KeyCase{"HighRiskWithoutProfile", "customer_id", std::nullopt, high_risk("customer_id", 0.82f)},
        KeyCase{"ProfileWithoutCardinalityIsNotMeasured", "customer_id", DataProfile{},
                high_risk("customer_id", 0.82f)},
        KeyCase{"MeasuredLowReplacesKeywords", "customer_id", DataProfile{.key_cardinality = 500},
                measured_low("customer_id", "500")},
        KeyCase{"JustBelowLowThreshold", "x", DataProfile{.key_cardinality = 999}, measured_low("x", "999")},
        KeyCase{"MeasuredOneIsLow", "x", DataProfile{.key_cardinality = 1}, measured_low("x", "1")},
        KeyCase{"AtLowThresholdIsNotLow", "customer_id", DataProfile{.key_cardinality = 1000},
                high_risk("customer_id", 0.88f)},
        KeyCase{"ZeroIsNotLowButMeasured", "customer_id", DataProfile{.key_cardinality = 0},
                high_risk("customer_id", 0.88f)},
        KeyCase{"JustBelowDowngrade", "customer_id", DataProfile{.key_cardinality = 99999},
                high_risk("customer_id", 0.88f)},
        KeyCase{"AtDowngradeThreshold", "customer_id", DataProfile{.key_cardinality = 100000},
                downgraded("customer_id", "100000")},
        KeyCase{"HugeCardinalityInDecimal", "account", DataProfile{.key_cardinality = 18446744073709551615u},
                downgraded("account", "18446744073709551615")},
        KeyCase{"MediumWordAfterLowerCasing", "OrderHour", std::nullopt, medium_risk("OrderHour")},
        KeyCase{"MediumIgnoresCardinality", "day", DataProfile{.key_cardinality = 100000}, medium_risk("day")},
        KeyCase{"HighWordsBeforeMediumWords", "userhour", std::nullopt, high_risk("userhour", 0.82f)},
        KeyCase{"UpperCaseKeyIsLowerCased", "ACCOUNT_ID", std::nullopt, high_risk("ACCOUNT_ID", 0.82f)},
        KeyCase{"FullUnicodeLowerCasing", "\xC4\xB0USER", std::nullopt,  // U+0130 lowers to i + U+0307
                high_risk("\xC4\xB0USER", 0.82f)},
        KeyCase{"NoKeyIsUnknown", std::nullopt, std::nullopt, low_risk("unknown")},
        KeyCase{"NoKeyMeasuredLow", std::nullopt, DataProfile{.key_cardinality = 5}, measured_low("unknown", "5")},
        KeyCase{"EmptyKeyText", "", std::nullopt, low_risk("")},
        KeyCase{"EmptyHighListSkipsHighTest", "customer_hour", std::nullopt, medium_risk("customer_hour"),
                rules_with([](HotKeyRules& r) { r.high_risk_patterns.clear(); })},
        KeyCase{"UpperCasePatternNeverMatches", "customer", std::nullopt, low_risk("customer"),
                rules_with([](HotKeyRules& r) {
                  // Patterns are compared against the lower-cased key as given, so an upper-case
                  // pattern cannot match; with medium patterns cleared too, the key falls to low
                  // risk.
                  r.high_risk_patterns = {"Customer"};
                  r.medium_risk_patterns.clear();
                })},
        KeyCase{"EmptyPatternMatchesEveryKey", "x", std::nullopt, medium_risk("x"),
                rules_with([](HotKeyRules& r) { r.medium_risk_patterns = {"zzz", ""}; })},
        KeyCase{"ZeroLowThresholdNeverLow", "customer", DataProfile{.key_cardinality = 1}, high_risk("customer", 0.88f),
                rules_with([](HotKeyRules& r) { r.low_cardinality_threshold = 0; })},
        KeyCase{"ZeroDowngradeThresholdAlwaysDowngrades", "customer", DataProfile{.key_cardinality = 0},
                downgraded("customer", "0"),
                rules_with([](HotKeyRules& r) { r.high_cardinality_downgrade_threshold = 0; })}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(HotKeyAnalyzer, Identity) {
  const HotKeyAnalyzer a{HotKeyRules{}};
  EXPECT_EQ(a.name(), "HotKeyAnalyzer");
  EXPECT_EQ(a.version(), "0.1.0");
  EXPECT_EQ(a.priority(), 2u);
}

// Three GroupByKeys whose keys match a high pattern, a medium pattern and none, one keyless
// CoGroupByKey and one CombinePerKey, between steps that group nothing.
PipelineIR grouping_pipeline() {
  return chained_graph({
      make_node("node_read", transform::Source{"pubsub"}),
      make_node("node_g1", transform::GroupByKey{"customer_id"}),
      make_node("node_co", transform::CoGroupByKey{}),
      make_node("node_g2", transform::GroupByKey{"event_hour"}),
      make_node("node_f", transform::Flatten{}),
      make_node("node_g3", transform::GroupByKey{"word"}),
      make_node("node_c", transform::CombinePerKey{"sum"}),
  });
}

TEST(HotKeyAnalyzer, KeepsRiskyFindingsInNodeOrder) {
  // Only the high and medium findings remain; the low-risk results for the CoGroupByKey (key
  // "unknown") and for "word" are dropped, and CombinePerKey gives none. The metrics count 3
  // GroupByKeys and 1 CoGroupByKey.
  const AnalysisResult r = run(HotKeyAnalyzer{HotKeyRules{}}, grouping_pipeline());
  EXPECT_EQ(r.analyzer_name, "HotKeyAnalyzer");
  EXPECT_EQ(r.version, "0.1.0");
  ASSERT_EQ(r.findings.size(), 2u);
  expect_finding(r.findings[0], high_risk("customer_id", 0.82f));
  expect_finding(r.findings[1], medium_risk("event_hour"));
  EXPECT_EQ(r.metrics.size(), 2u);
  EXPECT_EQ(metric(r, "groupbykey_count"), 3.0);
  EXPECT_EQ(metric(r, "cogroupbykey_count"), 1.0);
  EXPECT_EQ(r.summary, "Found 2 potential hot key risk(s)");
  EXPECT_EQ(r.confidence, 0.75f);
}

TEST(HotKeyAnalyzer, MeasuredCardinalityReachesEveryGroupingStep) {
  // 500 is low, so all four grouping steps, including the keyless CoGroupByKey at index 1 and the
  // pattern-free "word" step, get the measured-low finding. A measured profile adds the
  // cardinality metric and raises confidence to 0.85.
  const AnalysisResult r =
      run(HotKeyAnalyzer{HotKeyRules{}}, grouping_pipeline(), DataProfile{.key_cardinality = 500});
  EXPECT_EQ(finding_ids(r), std::vector<std::string>(4, "HOTKEY_LOW_CARDINALITY_MEASURED"));
  expect_finding(r.findings[1], measured_low("unknown", "500"));
  EXPECT_EQ(metric(r, "data_profile_key_cardinality"), 500.0);
  EXPECT_EQ(r.summary, "Found 4 potential hot key risk(s)");
  EXPECT_EQ(r.confidence, 0.85f);
}

// Expected metric and confidence for one profile: the metric is absent unless the profile holds a
// cardinality.
struct ResultCase {
  const char* label;
  std::optional<DataProfile> profile;
  std::optional<double> cardinality_metric;
  float confidence;
};

class HotKeyWithoutGrouping : public ::testing::TestWithParam<ResultCase> {};

TEST_P(HotKeyWithoutGrouping, ReportsNoRisk) {
  const ResultCase& c = GetParam();
  const AnalysisResult r =
      run(HotKeyAnalyzer{HotKeyRules{}},
          chained_graph({make_node("node_read", transform::Source{"text_file"}),
                         make_node("node_p", transform::ParDo{"CustomerFn", false, false, false})}),
          c.profile);
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(metric(r, "groupbykey_count"), 0.0);
  EXPECT_EQ(metric(r, "cogroupbykey_count"), 0.0);
  // metric returns an optional, so an absent metric compares equal to nullopt.
  EXPECT_EQ(metric(r, "data_profile_key_cardinality"), c.cardinality_metric);
  EXPECT_EQ(r.metrics.size(), c.cardinality_metric ? 3u : 2u);
  EXPECT_EQ(r.summary, "No obvious hot key risks detected");
  EXPECT_EQ(r.confidence, c.confidence);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HotKeyWithoutGrouping,
                         ::testing::Values(ResultCase{"NoProfile", std::nullopt, std::nullopt, 0.75f},
                                           ResultCase{"EmptyProfile", DataProfile{}, std::nullopt, 0.75f},
                                           ResultCase{"MeasuredZero", DataProfile{.key_cardinality = 0}, 0.0, 0.85f}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) {
                           return std::string(info.param.label);
                         });
// clang-format on

}  // namespace
}  // namespace dadeduzevov
