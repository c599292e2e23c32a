#include "core/analyzers/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/lib.h"
#include "tests/core/analyzers/findings.h"
#include "tests/core/ir/graph_builders.h"

namespace dadeduzevov {
namespace {

std::vector<std::string> names_of(const AnalyzerSet& set) {
  std::vector<std::string> names;
  for (const auto& analyzer : set) names.emplace_back(analyzer->name());
  return names;
}

TEST(Registry, BeamSetInRegistryOrder) {
  EXPECT_EQ(names_of(create_analyzers(RulesConfig{})),
            (std::vector<std::string>{"GraphAnalyzer", "HotKeyAnalyzer", "ShuffleAnalyzer",
                                      "WindowingAnalyzer", "StateAnalyzer"}));
}

TEST(Registry, EverySetRunsInAscendingPriority) {
  const RulesConfig rules;
  for (const AnalyzerSet& set : {create_analyzers(rules), create_spark_analyzers(rules), create_flink_analyzers()}) {
    for (std::size_t i = 1; i < set.size(); ++i) {
      EXPECT_LT(set[i - 1]->priority(), set[i]->priority()) << set[i]->name();
    }
    for (const auto& analyzer : set) EXPECT_EQ(analyzer->version(), "0.1.0");
  }
}

// Summaries and finding ids of the Beam set built from `rules`, by analyzer.
std::map<std::string, std::vector<std::string>> run_beam_set(const RulesConfig& rules) {
  const AnalysisContext context{
      testing::chained_graph({testing::make_node("node_g", transform::GroupByKey{"zebra_id"}),
                              testing::make_node("node_p", transform::ParDo{"Fn", true, false, false})}),
      testing::profile_with_state_size(2.0)};
  std::map<std::string, std::vector<std::string>> out;
  for (const AnalysisResult& r : run_analyzers(context, create_analyzers(rules))) {
    std::vector<std::string>& ids = out[r.analyzer_name];
    for (const Finding& f : r.findings) ids.push_back(f.id);
  }
  return out;
}

TEST(Registry, RulesSectionsReachTheirAnalyzers) {
  RulesConfig rules;
  auto defaults = run_beam_set(rules);
  EXPECT_EQ(defaults["HotKeyAnalyzer"], std::vector<std::string>{});
  EXPECT_EQ(defaults["StateAnalyzer"], (std::vector<std::string>{"STATE_UNBOUNDED_GROWTH", "STATE_LIFECYCLE_CHECK"}));

  rules.hotkey.high_risk_patterns = {"zebra"};
  rules.state.large_measured_state_size_gb = 1.0;
  auto changed = run_beam_set(rules);
  EXPECT_EQ(changed["HotKeyAnalyzer"], std::vector<std::string>{"HOTKEY_HIGH_RISK"});
  EXPECT_EQ(changed["StateAnalyzer"], (std::vector<std::string>{"STATE_UNBOUNDED_GROWTH", "STATE_LIFECYCLE_CHECK",
                                                                "STATE_SIZE_MEASURED_CRITICAL"}));

  // The Spark join section is its own: it does not reach the hot-key analyzer.
  RulesConfig spark_only;
  spark_only.spark_join.high_risk_patterns = {"zebra"};
  EXPECT_EQ(run_beam_set(spark_only)["HotKeyAnalyzer"], std::vector<std::string>{});
}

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

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(SelectionCase{"NoNames", {}, {}},
                      SelectionCase{"LowerCase", {"graphanalyzer"}, {}},
                      SelectionCase{"LeadingBlank", {" GraphAnalyzer"}, {}},
                      SelectionCase{"TrailingBlank", {"GraphAnalyzer "}, {}},
                      SelectionCase{"OtherFrameworkNeverMatches", {"FlinkStateAnalyzer", "SparkJoinAnalyzer"}, {}},
                      SelectionCase{"UnknownNamesIgnored", {"NoSuchAnalyzer", "GraphAnalyzer"}, {"GraphAnalyzer"}},
                      SelectionCase{"GivenTwiceSelectedOnce", {"GraphAnalyzer", "GraphAnalyzer"}, {"GraphAnalyzer"}},
                      SelectionCase{"RegistryOrderNotNameOrder",
                                    {"StateAnalyzer", "HotKeyAnalyzer", "GraphAnalyzer"},
                                    {"GraphAnalyzer", "HotKeyAnalyzer", "StateAnalyzer"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace dadeduzevov
