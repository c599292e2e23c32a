/*
 * Checks how the Spark join analyzer turns join and broadcast-threshold marker nodes, plus an
 * optional data profile, into findings, metrics and a summary line. Small builders make the marker
 * nodes, and factories make each expected finding so a case only supplies its ids, keys and
 * numbers. A table of cases runs through the shared `expect_outcome` helper with default
 * `SparkJoinRules`. Two further tests change the rules: one builds the analyzers from a
 * `RulesConfig`, and one builds `SparkJoinRules` directly to move each threshold.
 */
#include "core/analyzers/spark_join.h"

#include <gtest/gtest.h>

#include "core/analyzers/registry.h"
#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Always builds the threshold node as `node_t`, which is why `kDisabled` and `excessive` name that
// id; the cases show that only signed or unsigned integers that fit the signed range count as set.
NodeShape threshold(PropertyValue bytes) {
  return marker("node_t", "spark_broadcast_threshold_config", {{"threshold_bytes", bytes}});
}
// Join nodes are not broadcast unless told so; only a real boolean `true` counts, since the text
// "true" leaves the join treated as a normal shuffle join.
NodeShape join(std::string id, PropertyValue key, PropertyValue broadcast = false) {
  return marker(std::move(id), "spark_join", {{"key_expr", key}, {"is_broadcast", broadcast}});
}

// Summary when no finding comes out; the cases with findings all use the "Found N join-related
// risk(s)" form instead.
const char* kNone = "No join strategy or skew risks detected";
const char* kOne = "Found 1 join-related risk(s)";
// Expected for any negative threshold, not just -1, as the -5 case shows; a threshold of 0 gives
// no finding.
const ExpectedFinding kDisabled{
    "SPARK_BROADCAST_THRESHOLD_DISABLED",
    RiskSeverity::Medium,
    FindingType::PerformanceRisk,
    "autoBroadcastJoinThreshold is disabled",
    "Setting autoBroadcastJoinThreshold to -1 disables Spark's automatic broadcast-join optimization entirely. "
    "Every join falls back to a shuffle (sort-merge) join, even joins against a small dimension table that would "
    "otherwise avoid a shuffle.",
    {"node_t"},
    "Re-enable automatic broadcast joins (remove the override, or set a sane threshold like the 10MB default) "
    "unless you've hit a specific broadcast-related failure. Use explicit broadcast() hints for the joins that "
    "need it instead of disabling the optimizer globally.",
    Impact{1.5, {}, {}},
    0.65f};
// `mb` is the threshold in whole mebibytes with the remainder cut off: 1500000000 / 1048576 =
// 1430.5, reported as "1430". Under default rules only values above 1073741824 (1024 MB) qualify,
// so 1073741825 reads "1024".
ExpectedFinding excessive(const char* mb) {
  return {
      "SPARK_BROADCAST_THRESHOLD_EXCESSIVE",
      RiskSeverity::High,
      FindingType::ReliabilityRisk,
      std::string("autoBroadcastJoinThreshold is very high (") + mb + " MB)",
      "A high broadcast threshold means Spark will automatically collect and broadcast any table under that "
      "size to every executor. If a table grows past what executors can hold in memory, this causes "
      "driver/executor OOM instead of a slower-but-safe shuffle join.",
      {"node_t"},
      "Lower the threshold to a size you've verified is safe for your executor memory (typically tens to low "
      "hundreds of MB), and use explicit broadcast() hints for specific joins you've validated instead of a "
      "large blanket threshold.",
      Impact{},
      0.68f};
}
// The only finding a broadcast join gets: with cardinality 5 it still gets no low-cardinality or
// skewed-key finding, and it has no `Impact`.
ExpectedFinding broadcast(const std::string& id) {
  return {
      "SPARK_EXPLICIT_BROADCAST_USED",
      RiskSeverity::Info,
      FindingType::ConfigurationIssue,
      "Explicit broadcast join hint in use",
      "This join uses an explicit broadcast() or .hint(\"broadcast\") call. Confirm the broadcasted side is "
      "verifiably small (well under executor memory) -- an explicit hint bypasses Spark's size-based safety "
      "check.",
      {id},
      "Verify the broadcasted DataFrame's size with .count()/storage metrics before relying on this hint in "
      "production, and revisit if the upstream data source can grow unbounded.",
      std::nullopt,
      0.55f};
}
// Replaces the skewed-key finding for the same join and does not depend on the key's name, as
// "user" shows. Under default rules 500 already counts as low, but a cardinality of 0 never does.
ExpectedFinding low(const std::string& c, const std::string& id, const std::string& key) {
  return {
      "SPARK_JOIN_LOW_CARDINALITY_MEASURED",
      RiskSeverity::Critical,
      FindingType::PerformanceRisk,
      "Measured key cardinality (" + c + ") on join key '" + key + "' is dangerously low",
      "The supplied data profile reports only " + c +
          " distinct value(s) for the join key. A shuffle join partitions rows by this key, so this "
          "concentrates most of the join's data (and compute) onto a handful of tasks -- classic join skew.",
      {id},
      "Salt the skewed key (append a random suffix and explode the smaller side), or enable Adaptive Query "
      "Execution's skew join optimization (`spark.sql.adaptive.skewJoin.enabled=true`).",
      Impact{3.5, {}, 100.0},
      0.85f};
}
// Severity and confidence depend on the profile: with no measured cardinality confidence is 0.72;
// with one it is 0.82. Severity is High, dropping to Medium once cardinality reaches 100000 (99999
// stays High).
ExpectedFinding risky(RiskSeverity severity, float confidence, const std::string& id,
                      const std::string& key) {
  return {
      "SPARK_JOIN_HIGH_RISK_KEY",
      severity,
      FindingType::PerformanceRisk,
      "Join on '" + key + "' may be skewed",
      "Joining on '" + key +
          "' matches a key domain that commonly has a long-tail distribution (a few values carry "
          "disproportionate row counts). A sort-merge/shuffle join on a skewed key produces straggler tasks "
          "that dominate the job's wall-clock time.",
      {id},
      "Enable AQE skew join handling (`spark.sql.adaptive.skewJoin.enabled=true`), or manually salt the join "
      "key if AQE isn't available.",
      Impact{2.5, {}, 5.0},
      confidence};
}
// The threshold metric appears only when a threshold was read as set, so null, float, text and
// out-of-range values omit it. `join_count` counts every join node, even those with no text key.
std::vector<std::string> metrics(const char* joins, const char* threshold_bytes = nullptr) {
  std::vector<std::string> m{std::string("join_count=") + joins};
  if (threshold_bytes != nullptr) m.push_back(std::string("broadcast_threshold_bytes=") + threshold_bytes);
  return m;
}

class SparkJoin : public ::testing::TestWithParam<MarkerCase> {};

// Each case from the table below runs against an analyzer built with default rules.
TEST_P(SparkJoin, JudgesWithDefaultRules) {
  expect_outcome(SparkJoinAnalyzer(SparkJoinRules{}), GetParam(), 0.72f);
}

// clang-format off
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
        MarkerCase{"BroadcastHidesTheKey", {{join("node_j", text_value("customer_id"), true)}},
                   DataProfile{.key_cardinality = 5},
                   {.findings = {broadcast("node_j")}, .metrics = metrics("1"), .summary = kOne}},
        // A flag given as text is no flag.
        MarkerCase{"BroadcastFlagAsText", {{join("node_j", text_value("region"), text_value("true"))}}, {},
                   {.metrics = metrics("1"), .summary = kNone}},
        MarkerCase{"NoKeyNoFinding", {{join("node_j1", kNull), join("node_j2", uint_value(3))}},
                   DataProfile{.key_cardinality = 5},
                   {.metrics = metrics("2"), .summary = kNone}},
        MarkerCase{"LowCardinalityWhateverTheKey",
                   {{threshold(int_value(-1)), join("node_j1", text_value("region")), join("node_j2", text_value("user"))}},
                   DataProfile{.key_cardinality = 500},
                   {.findings = {kDisabled, low("500", "node_j1", "region"), low("500", "node_j2", "user")},
                    .metrics = metrics("2", "-1"), .summary = "Found 3 join-related risk(s)"}},
        MarkerCase{"ZeroCardinalityIsNotLow", {{join("node_j", text_value("customer_id"))}},
                   DataProfile{.key_cardinality = 0},
                   {.findings = {risky(RiskSeverity::High, 0.82f, "node_j", "customer_id")}, .metrics = metrics("1"),
                    .summary = kOne}},
        MarkerCase{"HighCardinalityDowngrades", {{join("node_j", text_value("customer_id"))}},
                   DataProfile{.key_cardinality = 100000},
                   {.findings = {risky(RiskSeverity::Medium, 0.82f, "node_j", "customer_id")}, .metrics = metrics("1"),
                    .summary = kOne}},
        MarkerCase{"JustBelowDowngrade", {{join("node_j", text_value("customer_id"))}},
                   DataProfile{.key_cardinality = 99999},
                   {.findings = {risky(RiskSeverity::High, 0.82f, "node_j", "customer_id")}, .metrics = metrics("1"),
                    .summary = kOne}},
        MarkerCase{"KeyIsLowerCasedForTheTestOnly", {{join("node_j", text_value("Customer_ID"))}}, {},
                   {.findings = {risky(RiskSeverity::High, 0.72f, "node_j", "Customer_ID")}, .metrics = metrics("1"),
                    .summary = kOne}},
        MarkerCase{"ProfileWithoutCardinality", {{join("node_j", text_value("Customer_ID"))}}, DataProfile{},
                   {.findings = {risky(RiskSeverity::High, 0.72f, "node_j", "Customer_ID")}, .metrics = metrics("1"),
                    .summary = kOne}},
        MarkerCase{"DateIsNoHighRiskWord", {{join("node_j", text_value("date"))}}, {},
                   {.metrics = metrics("1"), .summary = kNone}}),
    case_name);
// clang-format on

TEST(SparkJoinRulesSection, PatternsAreTakenAsWritten) {
  // Built from a whole `RulesConfig`, so the join analyzer must read its patterns from its own
  // section only.
  RulesConfig rules;
  // Replaces the default patterns, so "customer_id" no longer matches. Matching is by substring of
  // the lower-cased key: "ZONE_id" becomes "zone_id", which contains "zone".
  rules.spark_join.high_risk_patterns = {"Region", "zone"};
  // Would match the lower-cased "Region" key if the join analyzer read this section; the expected
  // findings show it does not.
  rules.hotkey.high_risk_patterns = {"region"};  // another analyzer's section
  // `set[1]` must be the join analyzer, since the findings checked below are join findings.
  const AnalyzerSet set = create_spark_analyzers(rules);
  // An upper-case pattern never matches the lower-cased key.
  const AnalysisResult r =
      run(*set[1], build({{join("node_j1", text_value("Region")), join("node_j2", text_value("ZONE_id")),
                           join("node_j3", text_value("customer_id"))}}));
  // Only `node_j2` is flagged, and the finding reports the key as written ("ZONE_id"). Confidence
  // is 0.72 because no profile is given.
  expect_findings(r, {risky(RiskSeverity::High, 0.72f, "node_j2", "ZONE_id")});
}

// Moves each rule past its default to show the comparisons each threshold uses.
TEST(SparkJoinRulesSection, EmptyPatternMatchesEveryKeyAndThresholdsApply) {
  SparkJoinRules rules;
  // An empty pattern is a substring of every key, so even "x" counts as a skew-prone key.
  rules.high_risk_patterns = {""};
  // A negative limit makes a threshold of 0 count as excessive, since 0 > -10; the title then
  // reads "0 MB".
  rules.broadcast_threshold_high_risk_bytes = -10;
  // Low means strictly below this value: 2 < 3 is low, while 3 is not.
  rules.low_cardinality_threshold = 3;
  const SparkJoinAnalyzer analyzer(std::move(rules));
  const Graph graph{{threshold(uint_value(0)), join("node_j", text_value("x"))}};
  // Cardinality 2 gives the low-cardinality finding in place of the skewed-key finding for the
  // same join.
  expect_findings(run(analyzer, build(graph), DataProfile{.key_cardinality = 2}),
                  {excessive("0"), low("2", "node_j", "x")});
  // At exactly 3 the skewed-key finding returns with the profile's higher confidence of 0.82.
  expect_findings(run(analyzer, build(graph), DataProfile{.key_cardinality = 3}),
                  {excessive("0"), risky(RiskSeverity::High, 0.82f, "node_j", "x")});
}

}  // namespace
}  // namespace dadeduzevov
