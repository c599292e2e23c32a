#include "core/analyzers/spark_join.h"

#include <gtest/gtest.h>

#include "core/analyzers/registry.h"
#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov::testing {
namespace {

TransformNode threshold(PropertyValue bytes) {
  return marker("node_t", "spark_broadcast_threshold_config", {{"threshold_bytes", bytes}});
}
TransformNode join(std::string id, PropertyValue key, PropertyValue broadcast = false) {
  return marker(std::move(id), "spark_join", {{"key_expr", key}, {"is_broadcast", broadcast}});
}

const char* kNone = "No join strategy or skew risks detected";
const char* kOne = "Found 1 join-related risk(s)";
const char* kDisabled = "SPARK_BROADCAST_THRESHOLD_DISABLED MEDIUM PerformanceRisk 0.65 [node_t] impact 1.5/-/- | "
                        "autoBroadcastJoinThreshold is disabled";
std::string excessive(const char* mb) {
  return std::string("SPARK_BROADCAST_THRESHOLD_EXCESSIVE HIGH ReliabilityRisk 0.68 [node_t] impact -/-/- | "
                     "autoBroadcastJoinThreshold is very high (") + mb + " MB)";
}
std::string broadcast(const std::string& id) {
  return "SPARK_EXPLICIT_BROADCAST_USED INFO ConfigurationIssue 0.55 [" + id +
         "] impact none | Explicit broadcast join hint in use";
}
std::string low(const char* c, const std::string& id, const std::string& key) {
  return std::string("SPARK_JOIN_LOW_CARDINALITY_MEASURED CRITICAL PerformanceRisk 0.85 [") + id +
         "] impact 3.5/-/100 | Measured key cardinality (" + c + ") on join key '" + key + "' is dangerously low";
}
std::string risky(const char* severity, const char* confidence, const std::string& id, const std::string& key) {
  return std::string("SPARK_JOIN_HIGH_RISK_KEY ") + severity + " PerformanceRisk " + confidence + " [" + id +
         "] impact 2.5/-/5 | Join on '" + key + "' may be skewed";
}
std::vector<std::string> metrics(const char* joins, const char* threshold_bytes = nullptr) {
  std::vector<std::string> m{std::string("join_count=") + joins};
  if (threshold_bytes != nullptr) m.push_back(std::string("broadcast_threshold_bytes=") + threshold_bytes);
  return m;
}

class SparkJoin : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SparkJoin, JudgesWithDefaultRules) { expect_outcome(SparkJoinAnalyzer(SparkJoinRules{}), GetParam(), 0.72f); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SparkJoin,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = metrics("0"), .summary = kNone}},
        MarkerCase{"Disabled", {{threshold(int_value(-1))}}, {},
                   {.findings = {kDisabled}, .metrics = metrics("0", "-1"), .summary = kOne}},
        MarkerCase{"AnyNegativeDisables", {{threshold(int_value(-5))}}, {},
                   {.findings = {kDisabled}, .metrics = metrics("0", "-5"), .summary = kOne}},
        MarkerCase{"Zero", {{threshold(uint_value(0))}}, {}, {.metrics = metrics("0", "0"), .summary = kNone}},
        MarkerCase{"AtTheLimit", {{threshold(uint_value(1073741824))}}, {},
                   {.metrics = metrics("0", "1073741824"), .summary = kNone}},
        MarkerCase{"JustAboveTheLimit", {{threshold(uint_value(1073741825))}}, {},
                   {.findings = {excessive("1024")}, .metrics = metrics("0", "1073741825"), .summary = kOne}},
        MarkerCase{"TwoGibibytes", {{threshold(uint_value(2147483648))}}, {},
                   {.findings = {excessive("2048")}, .metrics = metrics("0", "2147483648"), .summary = kOne}},
        MarkerCase{"MebibytesTruncated", {{threshold(uint_value(1500000000))}}, {},
                   {.findings = {excessive("1430")}, .metrics = metrics("0", "1500000000"), .summary = kOne}},
        // A threshold of another JSON type, or beyond the signed range, is not set.
        MarkerCase{"ThresholdOfOtherTypes",
                   {{threshold(10485760.0), threshold(kNull), threshold(text_value("-1"))}}, {},
                   {.metrics = metrics("0"), .summary = kNone}},
        MarkerCase{"ThresholdBeyondSignedRange", {{threshold(uint_value(9223372036854775808u))}}, {},
                   {.metrics = metrics("0"), .summary = kNone}},
        MarkerCase{"FirstThresholdOnly", {{threshold(kNull), marker("node_u", "spark_broadcast_threshold_config",
                                                                    {{"threshold_bytes", int_value(-1)}})}},
                   {}, {.metrics = metrics("0"), .summary = kNone}},
        MarkerCase{"BroadcastHidesTheKey", {{join("node_j", text_value("customer_id"), true)}}, 5,
                   {.findings = {broadcast("node_j")}, .metrics = metrics("1"), .summary = kOne}},
        // A flag given as text is no flag.
        MarkerCase{"BroadcastFlagAsText", {{join("node_j", text_value("region"), text_value("true"))}}, {},
                   {.metrics = metrics("1"), .summary = kNone}},
        MarkerCase{"NoKeyNoFinding", {{join("node_j1", kNull), join("node_j2", uint_value(3))}}, 5,
                   {.metrics = metrics("2"), .summary = kNone}},
        MarkerCase{"LowCardinalityWhateverTheKey",
                   {{threshold(int_value(-1)), join("node_j1", text_value("region")), join("node_j2", text_value("user"))}},
                   500,
                   {.findings = {kDisabled, low("500", "node_j1", "region"), low("500", "node_j2", "user")},
                    .metrics = metrics("2", "-1"), .summary = "Found 3 join-related risk(s)"}},
        MarkerCase{"ZeroCardinalityIsNotLow", {{join("node_j", text_value("customer_id"))}}, 0,
                   {.findings = {risky("HIGH", "0.82", "node_j", "customer_id")}, .metrics = metrics("1"), .summary = kOne}},
        MarkerCase{"HighCardinalityDowngrades", {{join("node_j", text_value("customer_id"))}}, 100000,
                   {.findings = {risky("MEDIUM", "0.82", "node_j", "customer_id")}, .metrics = metrics("1"),
                    .summary = kOne}},
        MarkerCase{"JustBelowDowngrade", {{join("node_j", text_value("customer_id"))}}, 99999,
                   {.findings = {risky("HIGH", "0.82", "node_j", "customer_id")}, .metrics = metrics("1"), .summary = kOne}},
        MarkerCase{"KeyIsLowerCasedForTheTestOnly", {{join("node_j", text_value("Customer_ID"))}}, {},
                   {.findings = {risky("HIGH", "0.72", "node_j", "Customer_ID")}, .metrics = metrics("1"), .summary = kOne}},
        MarkerCase{"ProfileWithoutCardinality", {{join("node_j", text_value("Customer_ID"))}}, std::nullopt,
                   {.findings = {risky("HIGH", "0.72", "node_j", "Customer_ID")}, .metrics = metrics("1"), .summary = kOne},
                   true},
        MarkerCase{"DateIsNoHighRiskWord", {{join("node_j", text_value("date"))}}, {},
                   {.metrics = metrics("1"), .summary = kNone}}),
    case_name);

AnalysisResult run(const Analyzer& analyzer, std::vector<TransformNode> nodes) {
  const AnalysisContext context{build({std::move(nodes)}), std::nullopt};
  return analyzer.analyze(context).value();
}

TEST(SparkJoinRulesSection, PatternsAreTakenAsWritten) {
  RulesConfig rules;
  rules.spark_join.high_risk_patterns = {"Region", "zone"};
  rules.hotkey.high_risk_patterns = {"region"};  // another analyzer's section
  const AnalyzerSet set = create_spark_analyzers(rules);
  // An upper-case pattern never matches the lower-cased key.
  const AnalysisResult r = run(*set[1], {join("node_j1", text_value("Region")), join("node_j2", text_value("ZONE_id")),
                                         join("node_j3", text_value("customer_id"))});
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].affected_nodes, (std::vector<std::string>{"node_j2"}));
}

TEST(SparkJoinRulesSection, EmptyPatternMatchesEveryKeyAndThresholdsApply) {
  SparkJoinRules rules;
  rules.high_risk_patterns = {""};
  rules.broadcast_threshold_high_risk_bytes = -10;
  rules.low_cardinality_threshold = 3;
  const SparkJoinAnalyzer analyzer(std::move(rules));
  AnalysisContext context{build({{threshold(uint_value(0)), join("node_j", text_value("x"))}}), cardinality_profile(2)};
  AnalysisResult r = analyzer.analyze(context).value();
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].id, "SPARK_BROADCAST_THRESHOLD_EXCESSIVE");
  EXPECT_EQ(r.findings[0].title, "autoBroadcastJoinThreshold is very high (0 MB)");
  EXPECT_EQ(r.findings[1].id, "SPARK_JOIN_LOW_CARDINALITY_MEASURED");
  context.data_profile = cardinality_profile(3);
  r = analyzer.analyze(context).value();
  EXPECT_EQ(r.findings[1].id, "SPARK_JOIN_HIGH_RISK_KEY");
  EXPECT_EQ(r.findings[1].description,
            "Joining on 'x' matches a key domain that commonly has a long-tail distribution (a few values carry "
            "disproportionate row counts). A sort-merge/shuffle join on a skewed key produces straggler tasks that "
            "dominate the job's wall-clock time.");
}

}  // namespace
}  // namespace dadeduzevov::testing
