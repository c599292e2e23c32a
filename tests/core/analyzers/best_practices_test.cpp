/*
 * Tests the best-practices analyzer on small chained graphs. A parameterized suite fixes, for each
 * graph, the five metrics, the finding ids in rule order and the summary. A second suite calls the
 * static redundancy search directly, and a last test pins every field of all five findings. The
 * shared run helper also asserts the analyzer's name and version. A deployment config is attached
 * only where a case supplies one, and with none the streaming-engine rule stays silent, as the
 * Empty case shows.
 */
#include "core/analyzers/best_practices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// These five ids follow the order in which the analyzer emits the findings when all rules fire, as
// the AllFive case expects.
constexpr const char* kCombine = "BESTPRAC_PREFER_COMBINEPERKEY";
constexpr const char* kRedundant = "BESTPRAC_REDUNDANT_TRANSFORMS";
constexpr const char* kSideInput = "BESTPRAC_SIDE_INPUT_SIZE";
constexpr const char* kReshuffle = "BESTPRAC_EXCESSIVE_RESHUFFLING";
constexpr const char* kEngine = "BESTPRAC_STREAMING_ENGINE";

// One graph and everything the analyzer must report for it. The deployment is optional so that the
// Streaming Engine rule can be left out, turned on or turned off.
struct RulesCase {
  const char* label;
  std::vector<TransformType> nodes;
  std::optional<DeploymentConfig> deployment;
  std::vector<double> counts;  // GroupByKey, CombinePerKey, side inputs, shuffles, violations
  std::vector<std::string> ids;
};

// gtest finds this overload by argument-dependent lookup and prints the case's label in failure
// output, not the struct's raw bytes.
void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.label; }

class BestPractices : public ::testing::TestWithParam<RulesCase> {};

TEST_P(BestPractices, FiresRulesInOrder) {
  const RulesCase& c = GetParam();
  const AnalysisResult r = run(BestPracticesAnalyzer(), graph_of(c.nodes, c.deployment));
  // This guards the indexing just below, so a case with a short counts list fails here instead of
  // reading past its end.
  ASSERT_EQ(c.counts.size(), 5u);
  // rule_violations counts findings, not offending nodes: two side inputs still give one
  // violation. The shuffle count takes GroupByKey, CoGroupByKey and CombinePerKey alike, so {gbk,
  // cpk} gives 2.
  EXPECT_EQ(metrics_of(r),
            (std::vector<std::pair<std::string, double>>{{"groupbykey_count", c.counts[0]},
                                                         {"combineperkey_count", c.counts[1]},
                                                         {"side_input_count", c.counts[2]},
                                                         {"shuffle_operation_count", c.counts[3]},
                                                         {"rule_violations", c.counts[4]}}));
  // Reshuffling fires from three shuffles and not at two. The CombinePerKey rule fires only when
  // GroupByKeys outnumber CombinePerKeys, and a CoGroupByKey does not count as a GroupByKey.
  EXPECT_EQ(finding_ids(r), c.ids);
  // Only the count changes here; the savings range is the same text whichever rules fire, even
  // when none do.
  EXPECT_EQ(r.summary, "Found " + std::to_string(c.ids.size()) +
                           " best practice violation(s). Potential savings: $500-$2,000/month");
  // The confidence is 0.8 in every case, whatever fires.
  EXPECT_EQ(r.confidence, 0.8f);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BestPractices,
    ::testing::Values(
        RulesCase{"Empty", {}, std::nullopt, {0, 0, 0, 0, 0}, {}},
        RulesCase{"AsManyCombinesAsGroups", {gbk(), cpk()}, std::nullopt, {1, 1, 0, 2, 0}, {}},
        RulesCase{"MoreGroupsThanCombines", {gbk(), cpk(), gbk()}, std::nullopt, {2, 1, 0, 3, 2}, {kCombine, kReshuffle}},
        // CoGroupByKey is no GroupByKey, yet a shuffle.
        RulesCase{"TwoCoGroupsAlone", {cogbk(), cogbk()}, std::nullopt, {0, 0, 0, 2, 0}, {}},
        RulesCase{"ThreeShuffles", {cogbk(), cpk(), cogbk()}, std::nullopt, {0, 1, 0, 3, 1}, {kReshuffle}},
        RulesCase{"SideInputs", {pardo("A", {.side_inputs = true}), pardo("B"), pardo("C", {.side_inputs = true})},
                  std::nullopt, {0, 0, 2, 0, 1}, {kSideInput}},
        RulesCase{"RepeatSeparatedByAGroup", {pardo("Fn"), gbk(), pardo("Fn")}, std::nullopt, {1, 0, 0, 1, 1}, {kCombine}},
        RulesCase{"StreamingEngineOn", {}, deployment(true), {0, 0, 0, 0, 0}, {}},
        RulesCase{"StreamingEngineOff", {}, deployment(false), {0, 0, 0, 0, 1}, {kEngine}},
        RulesCase{"AllFive",
                  {gbk(), pardo("Identity"), gbk(), pardo("Lookup", {.side_inputs = true}), gbk()},
                  deployment(false), {3, 0, 1, 3, 5}, {kCombine, kRedundant, kSideInput, kReshuffle, kEngine}}),
    [](const ::testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.label); });
// clang-format on

struct RedundantCase {
  const char* label;
  // Each node carries its own id because the search returns ids and the expected lists name them.
  std::vector<TransformNode> nodes;
  // These are ids in the order the search returns them. A node flagged for two reasons appears
  // twice, as in RepeatedNoOp.
  std::vector<std::string> ids;
};

void PrintTo(const RedundantCase& c, std::ostream* os) { *os << c.label; }

class Redundant : public ::testing::TestWithParam<RedundantCase> {};

TEST_P(Redundant, ListsNoOpsAndRepeats) {
  const RedundantCase& c = GetParam();
  // The search runs on the graph alone, without a context. A repeat is the same DoFn name,
  // compared case-sensitively, as the node directly before it, so a Flatten in between breaks it.
  // No-op names match in any case.
  EXPECT_EQ(BestPracticesAnalyzer::find_redundant_transforms(chained_graph(c.nodes)), c.ids);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Redundant,
    ::testing::Values(
        RedundantCase{"RepeatsOfThePreviousStep",
                      {make_node("node_a", pardo("FormatFn")), make_node("node_b", pardo("FormatFn")),
                       make_node("node_c", pardo("FormatFn"))},
                      {"node_b", "node_c"}},
        // The second no-op is listed once by its name and once as a repeat.
        RedundantCase{"RepeatedNoOp", {make_node("node_a", pardo("NoopFn")), make_node("node_b", pardo("NoopFn"))},
                      {"node_a", "node_b", "node_b"}},
        RedundantCase{"NoOpNamesAnyCase",
                      {make_node("node_a", pardo("IDENTITY")), make_node("node_b", pardo("PassThroughFn")),
                       make_node("node_c", pardo("noop"))},
                      {"node_a", "node_b", "node_c"}},
        RedundantCase{"RepeatIsCaseSensitive", {make_node("node_a", pardo("Fn")), make_node("node_b", pardo("fn"))}, {}},
        RedundantCase{"OtherNodeBreaksTheRepeat",
                      {make_node("node_a", pardo("Fn")), make_node("node_f", flatten()), make_node("node_b", pardo("Fn"))},
                      {}},
        RedundantCase{"FirstNodeRepeatsNothing", {make_node("node_a", pardo("Fn"))}, {}}),
    [](const ::testing::TestParamInfo<RedundantCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(BestPractices, FindingsOfAllFiveRules) {
  // Two nodes share the id node_g, and the node lists hold one entry per node. The combine finding
  // lists both GroupByKeys, and the reshuffle finding lists its three shuffle nodes in graph
  // order. node_y repeats node_x's Fn and is the only redundant node.
  std::vector<TransformNode> nodes{
      make_node("node_g", gbk()),       make_node("node_x", pardo("Fn")),
      make_node("node_y", pardo("Fn")), make_node("node_c", cogbk()),
      make_node("node_g", gbk()),       make_node("node_s", pardo("S", {.side_inputs = true}))};
  PipelineIR ir = chained_graph(std::move(nodes));
  // It is the Streaming Engine being off that makes the fifth rule fire; with no config at all it
  // would stay silent.
  ir.metadata.deployment_config = deployment(false);
  const AnalysisResult r = run(BestPracticesAnalyzer(), std::move(ir));
  // The side-input finding counts node_s but leaves affected_nodes empty. The CoGroupByKey brings
  // the shuffles to three without adding to the "2 GroupByKey" in the first description.
  expect_findings(
      r,
      {{"BESTPRAC_PREFER_COMBINEPERKEY",
        RiskSeverity::Medium,
        FindingType::PerformanceRisk,
        "Use CombinePerKey instead of GroupByKey",
        "Found 2 GroupByKey operations vs 0 CombinePerKey. For associative, commutative operations (sum, count, "
        "max, min), CombinePerKey is 20-30% faster and parallelizable.",
        {"node_g", "node_g"},
        "Analyze GroupByKey operations. Replace with CombinePerKey where applicable: beam.CombinePerKey(SumFn()) "
        "instead of GroupByKey().CombineValues(sum)",
        Impact{0.75, -300.0, {}},
        0.85f},
       {"BESTPRAC_REDUNDANT_TRANSFORMS",
        RiskSeverity::Low,
        FindingType::PerformanceRisk,
        "Found 1 redundant transform(s)",
        "Some ParDo operations appear to be no-ops or redundant.",
        {"node_y"},
        "Review and remove unnecessary transforms.",
        Impact{0.95, -50.0, {}},
        0.7f},
       {"BESTPRAC_SIDE_INPUT_SIZE",
        RiskSeverity::Low,
        FindingType::PerformanceRisk,
        "Found 1 side input(s)",
        "Side inputs are broadcast to all workers. Large objects increase network overhead.",
        {},
        "If side inputs >100MB, consider using BigTable, BigQuery, or external lookup instead of broadcasting.",
        Impact{1.1, 100.0, {}},
        0.65f},
       {"BESTPRAC_EXCESSIVE_RESHUFFLING",
        RiskSeverity::High,
        FindingType::CostRisk,
        "Excessive reshuffling (3 shuffle operations)",
        "Multiple shuffles dramatically increase cost. Each shuffle writes data to shuffle storage.",
        {"node_g", "node_c", "node_g"},
        "Reorganize pipeline to minimize shuffles. Group related aggregations together. Use pre-aggregation "
        "before joins.",
        Impact{2.5, 1500.0, {}},
        0.8f},
       {"BESTPRAC_STREAMING_ENGINE",
        RiskSeverity::Medium,
        FindingType::PerformanceRisk,
        "Streaming Engine not enabled",
        "Streaming Engine offloads state/shuffle to managed backend, improving performance and reducing worker "
        "memory pressure.",
        {},
        "Enable Streaming Engine in Dataflow job options for all streaming pipelines.",
        Impact{0.7, -200.0, {}},
        0.9f}});
  // The summary count is the number of findings, five here.
  EXPECT_EQ(r.summary, "Found 5 best practice violation(s). Potential savings: $500-$2,000/month");
}

}  // namespace
}  // namespace dadeduzevov
