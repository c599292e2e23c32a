/*
 * Tests the cost analyzer's monthly estimate: four cost metrics, the findings, and a summary with
 * rounded figures, a level and a tag saying whether a profile was given. The cases show the
 * pricing. Compute is ten worker hours per node at the second price. Shuffle is a volume per
 * shuffle (50 GB unless measured) at the first price. State comes from stateful steps, or from a
 * measured state size, at the third price. A present profile alone switches the tag and the
 * confidence, and any field it lacks leaves that part heuristic.
 */
#include "core/analyzers/cost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// The suffix depends only on whether a profile is passed; an empty DataProfile{} still gets the
// informed one, as the EmptyProfile case expects.
constexpr const char* kHeuristic = " | rough heuristic (no data profile supplied)";
constexpr const char* kInformed = " | informed by data profile";

// Flattens are neither shuffles nor stateful, so only compute grows. Under kHourlyOne each node
// adds 10, which lets the level cases set exact totals.
std::vector<TransformType> flattens(std::size_t n) { return std::vector<TransformType>(n, flatten()); }

// One worker hour costs 1 and nothing else is priced, so the total is ten
// times the node count.
constexpr CostRules kHourlyOne{0.0, 1.0, 0.0};

// compute, shuffle, state and total are the four metrics in their stored order; the summary is
// compared as a whole string.
struct CostCase {
  const char* label;
  std::vector<TransformType> nodes;
  std::optional<DataProfile> profile;
  CostRules rules;
  double compute, shuffle, state, total;
  std::vector<std::string> ids;
  std::string summary;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.label; }

class Cost : public ::testing::TestWithParam<CostCase> {};

TEST_P(Cost, EstimatesLevelsAndFindings) {
  const CostCase& c = GetParam();
  const AnalysisResult r = run(CostAnalyzer(c.rules), graph_of(c.nodes), c.profile);
  // The doubles must match exactly. MeasuredVolume: 1000 × 1024 B × 30 days is 2471.923828125 GiB,
  // and at 0.3 per GB for its one shuffle that gives 741.5771484375.
  EXPECT_EQ(metrics_of(r),
            (std::vector<std::pair<std::string, double>>{{"estimated_compute_cost_per_month", c.compute},
                                                         {"estimated_shuffle_cost_per_month", c.shuffle},
                                                         {"estimated_state_cost_per_month", c.state},
                                                         {"estimated_total_cost_per_month", c.total}}));
  // COST_MULTIPLE_SHUFFLES fires at four shuffles, as in SixNodes, but not at three.
  // COST_STATE_STORAGE needs a stateful ParDo; a measured state size alone is priced but raises
  // nothing.
  EXPECT_EQ(finding_ids(r), c.ids);
  // Figures are rounded half to even: 10.5 gives $10, 3.5 gives $4, 55.5 gives $56, and a 0.4
  // state shows $0. The level is low below 100, moderate from 100, high from 500 and very high
  // from 2000, and the flatten cases sit on each side of every bound.
  EXPECT_EQ(r.summary, c.summary);
  // Only the presence of a profile sets the confidence, 0.75 with one and 0.55 without.
  EXPECT_EQ(r.confidence, c.profile ? 0.75f : 0.55f);
}

// These are both ids in emitted order, shuffles first.
const std::vector<std::string> kBoth{"COST_MULTIPLE_SHUFFLES", "COST_STATE_STORAGE"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Cost,
    ::testing::Values(
        CostCase{"Empty", {}, std::nullopt, {}, 0, 0, 0, 0, {},
                 std::string("Estimated monthly cost: $0 (low) | Compute: $0 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"SixNodes", {source(), gbk(), cogbk(), cpk(), gbk(), pardo("Fn", {.stateful = true})},
                 std::nullopt, {}, 21, 60, 0.4, 81.4, kBoth,
                 std::string("Estimated monthly cost: $81 (low) | Compute: $21 | Shuffle: $60 | State: $0") + kHeuristic},
        // 55.5 rounds to the even 56.
        CostCase{"ThreeShufflesAreNotMany", {gbk(), gbk(), cpk()}, std::nullopt, {}, 10.5, 45, 0, 55.5, {},
                 std::string("Estimated monthly cost: $56 (low) | Compute: $10 | Shuffle: $45 | State: $0") + kHeuristic},
        CostCase{"Below100Low", flattens(9), std::nullopt, kHourlyOne, 90, 0, 0, 90, {},
                 std::string("Estimated monthly cost: $90 (low) | Compute: $90 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"At100Moderate", flattens(10), std::nullopt, kHourlyOne, 100, 0, 0, 100, {},
                 std::string("Estimated monthly cost: $100 (moderate) | Compute: $100 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"Below500Moderate", flattens(49), std::nullopt, kHourlyOne, 490, 0, 0, 490, {},
                 std::string("Estimated monthly cost: $490 (moderate) | Compute: $490 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"At500High", flattens(50), std::nullopt, kHourlyOne, 500, 0, 0, 500, {},
                 std::string("Estimated monthly cost: $500 (high) | Compute: $500 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"Below2000High", flattens(199), std::nullopt, kHourlyOne, 1990, 0, 0, 1990, {},
                 std::string("Estimated monthly cost: $1990 (high) | Compute: $1990 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"At2000VeryHigh", flattens(200), std::nullopt, kHourlyOne, 2000, 0, 0, 2000, {},
                 std::string("Estimated monthly cost: $2000 (very high) | Compute: $2000 | Shuffle: $0 | State: $0") + kHeuristic},
        // Without the element size the volume stays 50 GB per shuffle, yet the profile is present.
        CostCase{"ThroughputWithoutElementSize", {gbk(), gbk()}, DataProfile{5000.0, {}, {}, {}}, {}, 7, 30, 0, 37, {},
                 std::string("Estimated monthly cost: $37 (low) | Compute: $7 | Shuffle: $30 | State: $0") + kInformed},
        CostCase{"ElementSizeWithoutThroughput", {gbk(), gbk()}, DataProfile{{}, 512, {}, {}}, {}, 7, 30, 0, 37, {},
                 std::string("Estimated monthly cost: $37 (low) | Compute: $7 | Shuffle: $30 | State: $0") + kInformed},
        CostCase{"ZeroThroughputShufflesNothing", {gbk(), gbk()}, DataProfile{0.0, 512, {}, {}}, {}, 7, 0, 0, 7, {},
                 std::string("Estimated monthly cost: $7 (low) | Compute: $7 | Shuffle: $0 | State: $0") + kInformed},
        // 1000 elements/s of 1 KiB for 30 days is 2471.923828125 GiB.
        CostCase{"MeasuredVolume", {gbk()}, DataProfile{1000.0, 1024, {}, {}}, {}, 3.5, 741.5771484375, 0,
                 745.0771484375, {},
                 std::string("Estimated monthly cost: $745 (high) | Compute: $4 | Shuffle: $742 | State: $0") + kInformed},
        CostCase{"EmptyProfile", {}, DataProfile{}, {}, 0, 0, 0, 0, {},
                 std::string("Estimated monthly cost: $0 (low) | Compute: $0 | Shuffle: $0 | State: $0") + kInformed},
        // The measured state is priced; the finding still depends on stateful steps alone.
        CostCase{"MeasuredStateWithoutStatefulStep", {flatten()}, DataProfile{{}, {}, {}, 750.0}, {}, 3.5, 0, 30, 33.5,
                 {}, std::string("Estimated monthly cost: $34 (low) | Compute: $4 | Shuffle: $0 | State: $30") + kInformed},
        CostCase{"MeasuredStateWithStatefulStep", {pardo("Fn", {.stateful = true})},
                 DataProfile{{}, {}, {}, 750.0}, {}, 3.5, 0, 30, 33.5, {"COST_STATE_STORAGE"},
                 std::string("Estimated monthly cost: $34 (low) | Compute: $4 | Shuffle: $0 | State: $30") + kInformed},
        CostCase{"StatelessParDoIsNoStatefulStep", {pardo("Fn")}, std::nullopt, {}, 3.5, 0, 0, 3.5, {},
                 std::string("Estimated monthly cost: $4 (low) | Compute: $4 | Shuffle: $0 | State: $0") + kHeuristic},
        CostCase{"RulesSetThePrices", {gbk(), pardo("Fn", {.stateful = true})}, std::nullopt, CostRules{1.0, 2.0, 0.5},
                 40, 50, 5, 95, {"COST_STATE_STORAGE"},
                 std::string("Estimated monthly cost: $95 (low) | Compute: $40 | Shuffle: $50 | State: $5") + kHeuristic}),
    [](const ::testing::TestParamInfo<CostCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(Cost, FindingsOfTheSixNodeExample) {
  // The default prices give 3.5 per node (21 for six), 15 per shuffle (60 for four) and 0.4 for
  // the one stateful step, 81.4 in all.
  const AnalysisResult r =
      run(CostAnalyzer(CostRules{}),
          graph_of({source(), gbk(), cogbk(), cpk(), gbk(), pardo("Fn", {.stateful = true})}));
  // The impact 24 is 0.4 of the $60 shuffle figure, and 0.12 is 0.3 of the 0.4 state figure. The
  // description rounds that state to $0.
  expect_findings(
      r, {{"COST_MULTIPLE_SHUFFLES",
           RiskSeverity::High,
           FindingType::CostRisk,
           "Multiple shuffle operations (4) detected",
           "Each shuffle is expensive. Multiple shuffles multiply the cost.",
           {},
           "Reorganize the pipeline to minimize shuffles. Pre-aggregate before joins when possible.",
           Impact{{}, 24.0, {}},
           0.8f},
          {"COST_STATE_STORAGE",
           RiskSeverity::Medium,
           FindingType::CostRisk,
           "Stateful operations (1) contribute to state storage cost",
           "Estimated state storage cost: $0/month. This can grow significantly with long allowed lateness.",
           {},
           "Reduce allowed lateness and implement state cleanup strategies to minimize state storage.",
           Impact{{}, 0.12, {}},
           0.7f}});
}

TEST(Cost, MeasuredStateAppearsInTheDescription) {
  // 750 GB at the default state price is $30, a whole figure in the description. The impact 9.0 is
  // again 0.3 of the state cost.
  const AnalysisResult r = run(CostAnalyzer(CostRules{}), graph_of({pardo("Fn", {.stateful = true})}),
                               DataProfile{{}, {}, {}, 750.0});
  expect_findings(
      r, {{"COST_STATE_STORAGE",
           RiskSeverity::Medium,
           FindingType::CostRisk,
           "Stateful operations (1) contribute to state storage cost",
           "Estimated state storage cost: $30/month. This can grow significantly with long allowed "
           "lateness.",
           {},
           "Reduce allowed lateness and implement state cleanup strategies to minimize state storage.",
           Impact{{}, 9.0, {}},
           0.7f}});
}

TEST(Cost, PricesAreTakenAsGiven) {
  // A non-finite price is not refused: the total is not a number and its level the last one.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Only the compute price is NaN; shuffle and state stay zero because the graph is one Flatten.
  const AnalysisResult r = run(CostAnalyzer(CostRules{0.3, nan, 0.04}), graph_of({flatten()}));
  // The metric is read without a null check, since every result carries all four cost metrics.
  EXPECT_TRUE(std::isnan(*r.metrics.find("estimated_total_cost_per_month")));
  // NaN is formatted as "NaN" in both the total and the compute figure, and it lands on the last
  // level.
  EXPECT_EQ(r.summary, std::string("Estimated monthly cost: $NaN (very high) | Compute: $NaN | Shuffle: $0 | "
                                   "State: $0") +
                           kHeuristic);
  // A negative one gives a negative figure with its sign.
  const AnalysisResult negative = run(CostAnalyzer(CostRules{0.3, -1.0, 0.04}), graph_of({flatten()}));
  // One node at ten hours and a price of -1 gives -10, which is below 100 and so "low".
  EXPECT_EQ(negative.summary,
            std::string("Estimated monthly cost: $-10 (low) | Compute: $-10 | Shuffle: $0 | "
                        "State: $0") +
                kHeuristic);
}

}  // namespace
}  // namespace dadeduzevov
