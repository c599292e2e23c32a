/*
 * Checks StateAnalyzer on chains of ParDo and other transforms. find_stateful_operations keeps
 * pointers to the ParDo nodes whose stateful flag is set, in node order. A run turns each stateful
 * step into a growth finding and a lifecycle finding, then adds a high-cardinality finding for
 * each step whose lower-cased DoFn name holds a key word. Last, it adds a critical finding when a
 * data profile's state size lies above the StateRules threshold. With no stateful step the profile
 * is ignored and the only metric is the step count.
 */
#include "core/analyzers/state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Stateful defaults to true, so most steps here are stateful; the two trailing ParDo flags stay
// false in every case.
TransformNode pardo(KeptText id, KeptText fn, bool stateful = true) {
  return make_node(id, transform::ParDo{fn, stateful, false, false});
}

// Expected growth finding for one stateful step; the DoFn name is quoted in the title, and only
// that step's node is affected.
ExpectedFinding growth(const std::string& id, const std::string& fn) {
  return {.id = "STATE_UNBOUNDED_GROWTH",
          .severity = RiskSeverity::High,
          .finding_type = FindingType::ReliabilityRisk,
          .title = "Stateful ParDo detected: '" + fn + "'",
          .description =
              "Stateful processing uses memory/disk. Without proper cleanup, state can grow unbounded "
              "and exhaust worker resources.",
          .affected_nodes = {id},
          .recommendation =
              "Ensure state has explicit expiration logic:\n1. Set state TTL (e.g., 30 days)\n2. "
              "Implement timer-based cleanup\n3. Verify window expiration will clear state",
          .estimated_impact = Impact{std::nullopt, 1000.0, 100.0},
          .confidence = 0.85f};
}

// Expected lifecycle finding, which directly follows the same step's growth finding.
ExpectedFinding lifecycle(const std::string& id) {
  return {.id = "STATE_LIFECYCLE_CHECK",
          .severity = RiskSeverity::Medium,
          .finding_type = FindingType::ReliabilityRisk,
          .title = "State lifecycle validation required",
          .description = "Verify that state cleanup aligns with window expiration and allowed lateness.",
          .affected_nodes = {id},
          .recommendation =
              "Review the state spec to confirm:\n- TimerSpec is used for cleanup\n- Window "
              "expiration (+ allowed lateness) > state TTL\n- Timers are actually fired (not dead "
              "code)",
          .estimated_impact = std::nullopt,
          .confidence = 0.75f};
}

// Expected high-cardinality finding; it is listed after all growth/lifecycle pairs, not next to
// its own step.
ExpectedFinding high_cardinality(const std::string& id) {
  return {.id = "STATE_HIGH_CARDINALITY",
          .severity = RiskSeverity::High,
          .finding_type = FindingType::ScalabilityRisk,
          .title = "High-cardinality state detected",
          .description =
              "State is keyed by a high-cardinality dimension (users, customers, etc.). This may not "
              "scale to millions of keys.",
          .affected_nodes = {id},
          .recommendation =
              "For millions of unique keys, consider:\n1. Sampling approach (process subset of "
              "data)\n2. Approximate algorithms (HyperLogLog for cardinality)\n3. Tiered storage "
              "(hot keys in memory, cold in Persistent Disk)",
          .estimated_impact = Impact{2.0, 2000.0, std::nullopt},
          .confidence = 0.7f};
}

// Size arrives as already rounded text because title and description print whole gigabytes, while
// cost is the unrounded size times 0.04, e.g. 750 GB gives 30.0. The ids list every stateful step,
// and n is their count.
ExpectedFinding measured_critical(const std::string& size, std::size_t n, double cost,
                                  std::vector<std::string> ids) {
  return {
      .id = "STATE_SIZE_MEASURED_CRITICAL",
      .severity = RiskSeverity::Critical,
      .finding_type = FindingType::ScalabilityRisk,
      .title = "Measured state size (" + size + "GB) is dangerously large for " + std::to_string(n) +
               " stateful operation(s)",
      .description = "The supplied data profile reports " + size +
                     "GB of state. At this size, missing TTL/cleanup logic or an unexpectedly long "
                     "allowed-lateness window doesn't just add cost -- it risks checkpoint timeouts, slow "
                     "restores, and worker disk pressure.",
      .affected_nodes = std::move(ids),
      .recommendation =
          "Audit every stateful operation for an explicit TTL/timer-based cleanup path, and "
          "confirm allowed lateness isn't retaining state far longer than the business logic "
          "requires. Consider partitioning state across more workers if a single key's state is "
          "the dominant contributor.",
      .estimated_impact = Impact{std::nullopt, cost, std::nullopt},
      .confidence = 0.8f};
}

TEST(StateAnalyzer, Identity) {
  const StateAnalyzer a{StateRules{}};
  EXPECT_EQ(a.name(), "StateAnalyzer");
  EXPECT_EQ(a.version(), "0.1.0");
  EXPECT_EQ(a.priority(), 5u);
}

// node_a occurs twice and both nodes are returned, so nodes are not deduplicated by id; the
// non-stateful ParDo and the GroupByKey are skipped.
TEST(StateAnalyzer, FindsStatefulParDoOnly) {
  const PipelineIR ir = chained_graph({pardo("node_a", "A"), pardo("node_b", "UserFn", false),
                                       make_node("node_g", transform::GroupByKey{}), pardo("node_a", "C")});
  // Compared by address, so the result must point into ir.nodes itself rather than at copies.
  const std::vector<const TransformNode*> expected = {&ir.nodes[0], &ir.nodes[3]};
  EXPECT_EQ(StateAnalyzer::find_stateful_operations(ir), expected);
}

// Even a 900 GB profile raises nothing without a stateful step, and the size metric is left out,
// leaving one metric.
TEST(StateAnalyzer, NoStatefulStepIgnoresTheProfile) {
  const AnalysisResult r = run(StateAnalyzer{StateRules{}}, chained_graph({pardo("node_u", "UserFn", false)}),
                               DataProfile{.estimated_state_size_gb = 900.0});
  EXPECT_EQ(r.analyzer_name, "StateAnalyzer");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.metrics.size(), 1u);
  EXPECT_EQ(metric(r, "stateful_operation_count"), 0.0);
  EXPECT_EQ(r.summary, "No stateful operations detected");
  EXPECT_EQ(r.confidence, 0.95f);
}

// node_x is a non-stateful ParDo between the two stateful ones; it must change neither their order
// nor their count.
TEST(StateAnalyzer, TwoStatefulStepsInFindingOrder) {
  const AnalysisResult r = run(StateAnalyzer{StateRules{}},
                               chained_graph({pardo("node_a", "UserTotals"),
                                              pardo("node_x", "SessionFn", false), pardo("node_b", "Plain")}),
                               DataProfile{.estimated_state_size_gb = 750.0});
  ASSERT_EQ(r.findings.size(), 6u);
  expect_finding(r.findings[0], growth("node_a", "UserTotals"));
  expect_finding(r.findings[1], lifecycle("node_a"));
  expect_finding(r.findings[2], growth("node_b", "Plain"));
  expect_finding(r.findings[3], lifecycle("node_b"));
  // Only UserTotals holds "user" after lower-casing, so Plain gets no high-cardinality finding.
  expect_finding(r.findings[4], high_cardinality("node_a"));
  // 750 lies above the default threshold; the cost 30.0 is 750 times 0.04, and both stateful nodes
  // are affected.
  expect_finding(r.findings[5], measured_critical("750", 2, 30.0, {"node_a", "node_b"}));
  EXPECT_EQ(r.metrics.size(), 2u);
  EXPECT_EQ(metric(r, "stateful_operation_count"), 2.0);
  EXPECT_EQ(metric(r, "data_profile_state_size_gb"), 750.0);
  EXPECT_EQ(r.summary, "Found 2 stateful operation(s); state management requires careful review");
  // Confidence is 0.8 here, against 0.95 when no stateful step exists.
  EXPECT_EQ(r.confidence, 0.8f);
}

struct NameCase {
  const char* label;
  KeptText dofn;
  // Whether the name should add a third, high-cardinality finding.
  bool high_cardinality;
};

class HighCardinalityNames : public ::testing::TestWithParam<NameCase> {};

// Growth and lifecycle come first. The high-cardinality finding is added at most once per step, as
// user_session shows with two key words. A non-ASCII leading character still lets "user" match,
// while "Us_er" and "CountFn(" do not.
TEST_P(HighCardinalityNames, AfterLowerCasing) {
  const AnalysisResult r =
      run(StateAnalyzer{StateRules{}}, chained_graph({pardo("node_s", GetParam().dofn)}));
  std::vector<std::string> expected = {"STATE_UNBOUNDED_GROWTH", "STATE_LIFECYCLE_CHECK"};
  if (GetParam().high_cardinality) expected.push_back("STATE_HIGH_CARDINALITY");
  EXPECT_EQ(finding_ids(r), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HighCardinalityNames,
                         ::testing::Values(NameCase{"SessionCounter", "SessionCounter", true},
                                           NameCase{"CustomerUpper", "CUSTOMERFn", true},
                                           NameCase{"UserAndSessionGiveOne", "user_session", true},
                                           NameCase{"DottedCapitalI", "\xC4\xB0USER", true},  // U+0130
                                           NameCase{"Plain", "CountFn(", false},
                                           NameCase{"Users", "Us_er", false}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });
// clang-format on

struct SizeCase {
  const char* label;
  std::optional<DataProfile> profile;
  // Passed as the only StateRules value. The size must be strictly above it, so 500 against 500
  // raises nothing, while a threshold of -1 makes even a zero size critical.
  double threshold;
  // Expected data_profile_state_size_gb, absent when there is no profile or the profile has no
  // size.
  std::optional<double> size_metric;
  // Expected last finding, or none. The printed size rounds half to even (82.5 shows as 82, 83.5
  // as 84), while the threshold uses the unrounded value: 500.5 is above 500 yet prints as 500.
  std::optional<ExpectedFinding> critical;
};

class MeasuredStateSize : public ::testing::TestWithParam<SizeCase> {};

// The one step's DoFn "Fn" names no key word, so growth and lifecycle are the base findings and
// the critical size finding, when raised, is the third and last.
TEST_P(MeasuredStateSize, AgainstTheThreshold) {
  const SizeCase& c = GetParam();
  const AnalysisResult r =
      run(StateAnalyzer{StateRules{c.threshold}}, chained_graph({pardo("node_s", "Fn")}), c.profile);
  EXPECT_EQ(metric(r, "data_profile_state_size_gb"), c.size_metric);
  // The size metric, when present, is added to the always-present step count.
  EXPECT_EQ(r.metrics.size(), c.size_metric ? 2u : 1u);
  ASSERT_EQ(r.findings.size(), c.critical ? 3u : 2u);
  if (c.critical) expect_finding(r.findings.back(), *c.critical);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasuredStateSize,
    ::testing::Values(
        SizeCase{"NoProfile", std::nullopt, 500.0, std::nullopt, std::nullopt},
        SizeCase{"ProfileWithoutSize", DataProfile{}, 500.0, std::nullopt, std::nullopt},
        SizeCase{"AtThreshold", DataProfile{.estimated_state_size_gb = 500.0}, 500.0, 500.0, std::nullopt},
        SizeCase{"JustAbove", DataProfile{.estimated_state_size_gb = 500.5}, 500.0, 500.5,
                 measured_critical("500", 1, 500.5 * 0.04, {"node_s"})},  // ties to even
        SizeCase{"RoundsHalfToEven", DataProfile{.estimated_state_size_gb = 82.5}, 10.0, 82.5,
                 measured_critical("82", 1, 82.5 * 0.04, {"node_s"})},
        SizeCase{"RoundsUp", DataProfile{.estimated_state_size_gb = 83.5}, 10.0, 83.5,
                 measured_critical("84", 1, 83.5 * 0.04, {"node_s"})},
        SizeCase{"ZeroSize", DataProfile{.estimated_state_size_gb = 0.0}, 500.0, 0.0, std::nullopt},
        SizeCase{"NegativeThreshold", DataProfile{.estimated_state_size_gb = 0.0}, -1.0, 0.0,
                 measured_critical("0", 1, 0.0, {"node_s"})}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
}  // namespace dadeduzevov
