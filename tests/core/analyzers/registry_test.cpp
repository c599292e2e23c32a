#include "core/analyzers/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
