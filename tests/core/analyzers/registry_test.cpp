/*
 * Checks the analyzer registry from outside: which analyzers each factory builds, in which order,
 * with which priorities and version, and how a RulesConfig given to a factory reaches the
 * analyzers that read its sections. Sets are reduced to analyzer names with names_of, so a whole
 * expected list compares at once. The Selection table pins create_analyzers_by_names. Names match
 * exactly, with case and blanks counting. Unknown names and names from the Flink or Spark sets are
 * dropped, a name given twice yields one analyzer, and the result follows registry order, not the
 * order asked for.
 */
#include "core/analyzers/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/lib.h"
#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

// Keeps the set's own order, which is what the registry-order tests compare against.
std::vector<std::string> names_of(const AnalyzerSet& set) {
  std::vector<std::string> names;
  for (const auto& analyzer : set) names.emplace_back(analyzer->name());
  return names;
}

TEST(Registry, BeamSetInRegistryOrder) {
  EXPECT_EQ(
      names_of(create_analyzers(RulesConfig{})),
      (std::vector<std::string>{"GraphAnalyzer", "HotKeyAnalyzer", "ShuffleAnalyzer", "WindowingAnalyzer",
                                "StateAnalyzer", "CostAnalyzer", "ReliabilityAnalyzer",
                                "BestPracticesAnalyzer", "DeploymentAnalyzer", "SynthesisEngine"}));
}

// The rate is changed after the set is built, so the expected 60.0 holds only if the analyzer
// prices with the 2.0 it was given.
TEST(Registry, CostAnalyzerPricesWithItsRulesSection) {
  RulesConfig rules;
  rules.cost.worker_machine_cost_per_hour = 2.0;
  AnalyzerSet set = create_analyzers_by_names(std::vector<std::string>{"CostAnalyzer"}, rules);
  rules.cost.worker_machine_cost_per_hour = 100.0;  // the set holds its own copy
  ASSERT_EQ(set.size(), 1u);
  AnalysisContext context{PipelineIR::create("test"), std::nullopt};
  // Three default nodes and no edges are enough for the cost analyzer to report its monthly cost
  // metric.
  context.pipeline.nodes.resize(3);
  const Result<AnalysisResult> result = set[0]->analyze(context);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result.value().metrics.find("estimated_compute_cost_per_month"), 60.0);
}

TEST(Registry, FrameworkSetsInRegistryOrder) {
  EXPECT_EQ(
      names_of(create_flink_analyzers()),
      (std::vector<std::string>{"FlinkCheckpointAnalyzer", "FlinkStateAnalyzer", "FlinkWatermarkAnalyzer"}));
  EXPECT_EQ(
      names_of(create_spark_analyzers(RulesConfig{})),
      (std::vector<std::string>{"SparkShuffleAnalyzer", "SparkJoinAnalyzer", "SparkStreamingAnalyzer"}));
  // Flink takes priorities 20 to 22 and Spark 30 to 32, each set in its registry order, gathered
  // one set after the other.
  std::vector<std::uint32_t> priorities;
  for (const auto& a : create_flink_analyzers()) priorities.push_back(a->priority());
  for (const auto& a : create_spark_analyzers(RulesConfig{})) priorities.push_back(a->priority());
  EXPECT_EQ(priorities, (std::vector<std::uint32_t>{20, 21, 22, 30, 31, 32}));
}

// The check is strict less-than, so two analyzers of one set may not share a priority. The later
// analyzer's name is streamed, so a failure points at it.
TEST(Registry, EverySetRunsInAscendingPriority) {
  const RulesConfig rules;
  for (const AnalyzerSet& set :
       {create_analyzers(rules), create_spark_analyzers(rules), create_flink_analyzers()}) {
    for (std::size_t i = 1; i < set.size(); ++i) {
      EXPECT_LT(set[i - 1]->priority(), set[i]->priority()) << set[i]->name();
    }
    for (const auto& analyzer : set) EXPECT_EQ(analyzer->version(), "0.1.0");
  }
}

// Summaries and finding ids of the Beam set built from `rules`, by analyzer.
std::map<std::string, std::vector<std::string>> run_beam_set(const RulesConfig& rules) {
  // The key "zebra_id" and the 2.0 GB measured state are the two inputs the rules below act on,
  // and the default rules flag neither.
  const AnalysisContext context{
      test_support::chained_graph(
          {test_support::make_node("node_g", transform::GroupByKey{"zebra_id"}),
           test_support::make_node("node_p", transform::ParDo{"Fn", true, false, false})}),
      DataProfile{.estimated_state_size_gb = 2.0}};
  std::map<std::string, std::vector<std::string>> out;
  for (const AnalysisResult& r : run_analyzers(context, create_analyzers(rules))) {
    // operator[] makes an entry for every analyzer that ran, even one with no findings, so its
    // list reads as empty.
    std::vector<std::string>& ids = out[r.analyzer_name];
    for (const Finding& f : r.findings) ids.emplace_back(f.id);
  }
  return out;
}

TEST(Registry, RulesSectionsReachTheirAnalyzers) {
  RulesConfig rules;
  auto defaults = run_beam_set(rules);
  EXPECT_EQ(defaults["HotKeyAnalyzer"], std::vector<std::string>{});
  EXPECT_EQ(defaults["StateAnalyzer"],
            (std::vector<std::string>{"STATE_UNBOUNDED_GROWTH", "STATE_LIFECYCLE_CHECK"}));

  // "zebra" is found inside the key "zebra_id", and 1.0 GB is under the profile's 2.0 GB, so each
  // change adds one finding to its own analyzer.
  rules.hotkey.high_risk_patterns = {"zebra"};
  rules.state.large_measured_state_size_gb = 1.0;
  auto changed = run_beam_set(rules);
  EXPECT_EQ(changed["HotKeyAnalyzer"], std::vector<std::string>{"HOTKEY_HIGH_RISK"});
  EXPECT_EQ(changed["StateAnalyzer"],
            (std::vector<std::string>{"STATE_UNBOUNDED_GROWTH", "STATE_LIFECYCLE_CHECK",
                                      "STATE_SIZE_MEASURED_CRITICAL"}));

  // The Spark join section is its own: it does not reach the hot-key analyzer.
  RulesConfig spark_only;
  spark_only.spark_join.high_risk_patterns = {"zebra"};
  EXPECT_EQ(run_beam_set(spark_only)["HotKeyAnalyzer"], std::vector<std::string>{});
}

// One call of create_analyzers_by_names: the names asked for and the analyzer names expected back,
// in order.
struct SelectionCase {
  const char* label;
  std::vector<std::string> names;
  std::vector<std::string> expected;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, ByExactName) {
  const SelectionCase& c = GetParam();
  EXPECT_EQ(names_of(create_analyzers_by_names(c.names, RulesConfig{})), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(SelectionCase{"NoNames", {}, {}},
                      SelectionCase{"LowerCase", {"graphanalyzer"}, {}},
                      SelectionCase{"LeadingBlank", {" GraphAnalyzer"}, {}},
                      SelectionCase{"TrailingBlank", {"GraphAnalyzer "}, {}},
                      SelectionCase{"OtherFrameworkNeverMatches", {"FlinkStateAnalyzer", "SparkJoinAnalyzer"}, {}},
                      SelectionCase{"UnknownNamesIgnored", {"NoSuchAnalyzer", "GraphAnalyzer"}, {"GraphAnalyzer"}},
                      SelectionCase{"GivenTwiceSelectedOnce", {"GraphAnalyzer", "GraphAnalyzer"}, {"GraphAnalyzer"}},
                      SelectionCase{"RegistryOrderNotNameOrder", {"SynthesisEngine", "GraphAnalyzer"},
                                    {"GraphAnalyzer", "SynthesisEngine"}},
                      SelectionCase{"RegistryOrderOfThree",
                                    {"StateAnalyzer", "HotKeyAnalyzer", "GraphAnalyzer"},
                                    {"GraphAnalyzer", "HotKeyAnalyzer", "StateAnalyzer"}},
                      SelectionCase{"CostTwice", {"CostAnalyzer", "CostAnalyzer"}, {"CostAnalyzer"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
}  // namespace dadeduzevov
