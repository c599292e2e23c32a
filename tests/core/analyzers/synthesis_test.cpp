/*
 * Checks SynthesisEngine over a table of graphs built from transform types and an optional
 * deployment; each run yields four metrics in fixed order, a one-line summary and a single
 * executive-summary finding. In every case the overall score equals 0.35 × performance + 0.35 ×
 * reliability + 0.3 × cost efficiency; for Empty, 35 + 17.5 + 30 = 82.5. The summary prints it
 * rounded half to even. Its label and the finding's severity come from limits of 80, 60 and 40,
 * giving Info, Low, Medium and Critical in turn.
 */
#include "core/analyzers/synthesis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Returns a copy of nodes with n copies of type appended. Nesting builds longer graphs:
// with(with({sink()}, 4, gbk()), 3, flatten()) is a sink, four gbk nodes and three flattens.
std::vector<TransformType> with(std::vector<TransformType> nodes, std::size_t n, const TransformType& type) {
  nodes.insert(nodes.end(), n, type);
  return nodes;
}

struct SynthesisCase {
  const char* label;
  std::vector<TransformType> nodes;
  std::optional<DeploymentConfig> deployment;
  // Expected performance, reliability, cost-efficiency and overall scores, compared exactly after
  // widening to double. The overall value must therefore be the float result, e.g. 30.500002f
  // rather than 30.5. Scores clamp at 0, as TwelveGroups shows.
  float p, r, c, o;
  RiskSeverity severity;
  std::string summary;
};

// Lets gtest print a case by its label in failure messages instead of its raw bytes.
void PrintTo(const SynthesisCase& c, std::ostream* os) { *os << c.label; }

class Synthesis : public ::testing::TestWithParam<SynthesisCase> {};

TEST_P(Synthesis, ScoresAndVerdict) {
  const SynthesisCase& c = GetParam();
  // graph_of attaches c.deployment to the graph. With kTwoGroups, a streaming-engine deployment
  // raises cost efficiency from 80 to 100; deployment(false, 20) lowers it to 70, and 19 leaves it
  // at 80.
  const AnalysisResult r = run(SynthesisEngine(), graph_of(c.nodes, c.deployment));
  // metrics_of keeps the engine's order, so the overall score must come first and the other three
  // follow in this order.
  EXPECT_EQ(metrics_of(r), (std::vector<std::pair<std::string, double>>{{"overall_risk_score", c.o},
                                                                        {"performance_score", c.p},
                                                                        {"reliability_score", c.r},
                                                                        {"cost_efficiency_score", c.c}}));
  EXPECT_EQ(r.summary, c.summary);
  ASSERT_EQ(finding_ids(r), (std::vector<std::string>{"SYNTHESIS_EXECUTIVE_SUMMARY"}));
  EXPECT_EQ(r.findings[0].severity, c.severity);
  // The recommendation follows the unrounded overall score, so ThirtyTwoBitSum's 59.5 prints as 60
  // but still gets the below-60 advice.
  EXPECT_EQ(r.findings[0].recommendation,
            c.o < 60 ? "Address critical findings before deploying to production."
                     : "Pipeline appears ready for production. Monitor metrics after deployment.");
  // Confidence is 0.9 in every case, whatever the scores.
  EXPECT_EQ(r.confidence, 0.9f);
}

// Performance 65, reliability 100, cost efficiency 80 before deployment settings.
// clang-format off
const std::vector<TransformType> kTwoGroups{source(), gbk(), gbk(), sink()};
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Synthesis,
    ::testing::Values(
        // 82.5 rounds to the even 82.
        SynthesisCase{"Empty", {}, std::nullopt, 100, 50, 100, 82.5f, RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 82/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 50 | Cost Efficiency 100"},
        SynthesisCase{"SourceAndSink", {source(), sink()}, std::nullopt, 100, 100, 100, 100, RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 100/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 100 | Cost Efficiency 100"},
        SynthesisCase{"EightNodes", with(with({sink()}, 4, gbk()), 3, flatten()), std::nullopt, 30, 100, 40, 57.5f,
                      RiskSeverity::Medium,
                      "DaDeduzevov Executive Summary: Overall Risk Score 58/100 (WARNING - Address Before Production) | "
                      "Performance 30 | Reliability 100 | Cost Efficiency 40"},
        SynthesisCase{"FiveNodesAreNotBig", with({source(), sink()}, 3, flatten()), std::nullopt, 100, 100, 100, 100,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 100/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 100 | Cost Efficiency 100"},
        SynthesisCase{"SixNodesAre", with({source(), sink()}, 4, flatten()), std::nullopt, 95, 100, 100, 98.25f,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 98/100 (EXCELLENT - Production Ready) | "
                      "Performance 95 | Reliability 100 | Cost Efficiency 100"},
        // The combine bonus cancels its shuffle penalty.
        SynthesisCase{"OneCombine", {source(), cpk(), sink()}, std::nullopt, 100, 100, 100, 100, RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 100/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 100 | Cost Efficiency 100"},
        SynthesisCase{"CombineAndGroup", {source(), cpk(), gbk(), sink()}, std::nullopt, 75, 100, 80, 85.25f,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 85/100 (EXCELLENT - Production Ready) | "
                      "Performance 75 | Reliability 100 | Cost Efficiency 80"},
        SynthesisCase{"PubSubWithoutWindow", {source("pubsub"), sink()}, std::nullopt, 100, 80, 100, 93,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 93/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 80 | Cost Efficiency 100"},
        SynthesisCase{"KafkaWithoutWindow", {source("my_kafka_topic"), sink()}, std::nullopt, 100, 80, 100, 93,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 93/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 80 | Cost Efficiency 100"},
        SynthesisCase{"PubSubWithWindow", {source("pubsub"), windowing(), sink()}, std::nullopt, 100, 100, 100, 100,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 100/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 100 | Cost Efficiency 100"},
        SynthesisCase{"SourceTypeIsCaseSensitive", {source("PubSub"), sink()}, std::nullopt, 100, 100, 100, 100,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 100/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 100 | Cost Efficiency 100"},
        SynthesisCase{"StatefulParsingStep", {source(), pardo("ParseFn", {.stateful = true}), sink()}, std::nullopt,
                      100, 75, 85, 86.75f, RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 87/100 (EXCELLENT - Production Ready) | "
                      "Performance 100 | Reliability 75 | Cost Efficiency 85"},
        SynthesisCase{"GoodWithoutSink", {source(), pardo("parse")}, std::nullopt, 100, 40, 100, 79,
                      RiskSeverity::Low,
                      "DaDeduzevov Executive Summary: Overall Risk Score 79/100 (GOOD - Minor Issues) | "
                      "Performance 100 | Reliability 40 | Cost Efficiency 100"},
        // Scores are clamped at 0; 17.5 rounds to the even 18.
        SynthesisCase{"TwelveGroups", with({}, 12, gbk()), std::nullopt, 0, 50, 0, 17.5f, RiskSeverity::Critical,
                      "DaDeduzevov Executive Summary: Overall Risk Score 18/100 (CRITICAL - Do Not Deploy) | "
                      "Performance 0 | Reliability 50 | Cost Efficiency 0"},
        // Verdict limits, each reached exactly.
        SynthesisCase{"AtEighty", {source("pubsub"), cogbk(), cogbk(), sink()}, std::nullopt, 80, 80, 80, 80,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 80/100 (EXCELLENT - Production Ready) | "
                      "Performance 80 | Reliability 80 | Cost Efficiency 80"},
        SynthesisCase{"AtSixty", with({source("pubsub"), pardo("ParseA"), pardo("ParseB"), sink()}, 3, cogbk()),
                      std::nullopt, 60, 60, 60, 60, RiskSeverity::Low,
                      "DaDeduzevov Executive Summary: Overall Risk Score 60/100 (GOOD - Minor Issues) | "
                      "Performance 60 | Reliability 60 | Cost Efficiency 60"},
        SynthesisCase{"AtForty", with({source(), pardo("ParseFn"), cpk(), gbk(), gbk(), gbk()}, 2, flatten()),
                      std::nullopt, 40, 40, 40, 40, RiskSeverity::Medium,
                      "DaDeduzevov Executive Summary: Overall Risk Score 40/100 (WARNING - Address Before Production) | "
                      "Performance 40 | Reliability 40 | Cost Efficiency 40"},
        // In 32 bits the overall score is 59.5 and rounds to 60; in 64 bits it
        // would be 59.49999... and print 59. The verdict stays below 60.
        SynthesisCase{"ThirtyTwoBitSum", with({pardo("Count", {.stateful = true}), sink()}, 6, cpk()), std::nullopt,
                      85, 85, 0, 59.5f, RiskSeverity::Medium,
                      "DaDeduzevov Executive Summary: Overall Risk Score 60/100 (WARNING - Address Before Production) | "
                      "Performance 85 | Reliability 85 | Cost Efficiency 0"},
        SynthesisCase{"StreamingEngineOn", kTwoGroups, deployment(true, std::nullopt), 65, 100, 100, 87.75f,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 88/100 (EXCELLENT - Production Ready) | "
                      "Performance 65 | Reliability 100 | Cost Efficiency 100"},
        SynthesisCase{"StreamingEngineOnAndManyIdleWorkers", kTwoGroups, deployment(true, 35), 65, 100, 80, 81.75f,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 82/100 (EXCELLENT - Production Ready) | "
                      "Performance 65 | Reliability 100 | Cost Efficiency 80"},
        SynthesisCase{"NineteenIdleWorkersCostNothing", kTwoGroups, deployment(false, 19), 65, 100, 80, 81.75f,
                      RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 82/100 (EXCELLENT - Production Ready) | "
                      "Performance 65 | Reliability 100 | Cost Efficiency 80"},
        SynthesisCase{"TwentyIdleWorkers", kTwoGroups, deployment(false, 20), 65, 100, 70, 78.75f, RiskSeverity::Low,
                      "DaDeduzevov Executive Summary: Overall Risk Score 79/100 (GOOD - Minor Issues) | "
                      "Performance 65 | Reliability 100 | Cost Efficiency 70"},
        SynthesisCase{"TenIdleWorkers", kTwoGroups, deployment(false, 10), 65, 100, 80, 81.75f, RiskSeverity::Info,
                      "DaDeduzevov Executive Summary: Overall Risk Score 82/100 (EXCELLENT - Production Ready) | "
                      "Performance 65 | Reliability 100 | Cost Efficiency 80"},
        // 30.5 in 64 bits would print 30; the 32-bit score is 30.500002.
        SynthesisCase{"DeploymentInThirtyTwoBits",
                      with(with({source(), gbk(), gbk()}, 4, pardo("Parse")), 13, flatten()), deployment(true, 20),
                      0, 10, 90, 30.500002f, RiskSeverity::Critical,
                      "DaDeduzevov Executive Summary: Overall Risk Score 31/100 (CRITICAL - Do Not Deploy) | "
                      "Performance 0 | Reliability 10 | Cost Efficiency 90"}),
    [](const ::testing::TestParamInfo<SynthesisCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(Synthesis, TheExecutiveSummaryFinding) {
  // An empty graph scores reliability 50, yet its overall 82.5 is at least 60, so the
  // production-ready recommendation applies; the finding lists no affected nodes and carries no
  // impact.
  expect_findings(
      run(SynthesisEngine(), graph_of({})),
      {{"SYNTHESIS_EXECUTIVE_SUMMARY",
        RiskSeverity::Info,
        FindingType::ConfigurationIssue,
        "DaDeduzevov Analysis Complete",
        "Risk Score Breakdown:\n- Performance: 100/100\n- Reliability: 50/100\n- Cost Efficiency: 100/100",
        {},
        "Pipeline appears ready for production. Monitor metrics after deployment.",
        std::nullopt,
        0.9f}});
}

// Each score appears as a whole number with no decimal part, here 95 for performance from a
// six-node graph of a source, a sink and four flattens.
TEST(Synthesis, DescriptionRoundsEachScore) {
  const AnalysisResult r = run(SynthesisEngine(), graph_of(with({source(), sink()}, 4, flatten())));
  EXPECT_EQ(r.findings[0].description,
            "Risk Score Breakdown:\n- Performance: 95/100\n- Reliability: 100/100\n"
            "- Cost Efficiency: 100/100");
}

}  // namespace
}  // namespace dadeduzevov
