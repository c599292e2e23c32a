/*
 * Checks ReliabilityAnalyzer on small chained graphs: its four metrics (three 0/1 flags and a
 * score), its finding ids, its summary line and a fixed confidence. Every score in the table fits
 * one rule. Start at 100, take 15 for each of these, and floor at 0: missing error handling,
 * missing dead-letter queue, each parsing step without handling, no sink, and more than one sink.
 * For example, "EachParsingStepWithoutHandling" gives 100 - 15 - 15 - 2 × 15 = 40. The cases flag
 * names holding "parse", "decode" or "extract" in any case, and not "Format".
 */
#include "core/analyzers/reliability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// A sink whose display name is set apart from its id, because the dead-letter check reads the
// name.
TransformNode sink_named(KeptText id, KeptText name) { return make_node(id, sink(), name); }

// One table row: the nodes, chained in the order given, and every expected output of the analyzer
// for them.
struct ReliabilityCase {
  const char* label;
  std::vector<TransformNode> nodes;
  std::vector<double> flags;  // error handling, dead-letter queue, side outputs
  double score;
  std::vector<std::string> ids;
  std::string summary;
};

// GoogleTest calls this to print a failing parameter, so a failure shows the row's label instead
// of the struct's raw bytes.
void PrintTo(const ReliabilityCase& c, std::ostream* os) { *os << c.label; }

class Reliability : public ::testing::TestWithParam<ReliabilityCase> {};

// Each row is run once and every output is checked, so a row states the analyzer's whole result.
TEST_P(Reliability, ScoresAndFindings) {
  const ReliabilityCase& c = GetParam();
  const AnalysisResult r = run(ReliabilityAnalyzer(), chained_graph(c.nodes));
  // Guards the indexing into flags below, so a row with the wrong count stops here instead of
  // reading past the vector.
  ASSERT_EQ(c.flags.size(), 3u);
  // The metrics are compared as an ordered list, so their names, their order and each value all
  // count.
  EXPECT_EQ(metrics_of(r), (std::vector<std::pair<std::string, double>>{{"has_error_handling", c.flags[0]},
                                                                        {"has_dead_letter_queue", c.flags[1]},
                                                                        {"has_side_outputs", c.flags[2]},
                                                                        {"reliability_score", c.score}}));
  EXPECT_EQ(finding_ids(r), c.ids);
  EXPECT_EQ(r.summary, c.summary);
  // Confidence stays 0.75 in every row, whatever the findings.
  EXPECT_EQ(r.confidence, 0.75f);
}

// Id of the finding for a parsing step without error handling; rows repeat it once for each such
// step.
constexpr const char* kNoHandling = "RELIABILITY_NO_ERROR_HANDLING";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Reliability,
    ::testing::Values(
        ReliabilityCase{"Empty", {}, {0, 0, 0}, 55, {"RELIABILITY_NO_SINK"},
                        "Reliability score: 55/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 0"},
        ReliabilityCase{"OneSink", {make_node("node_a", source()), sink_named("node_sink", "Sink")}, {0, 0, 0}, 70, {},
                        "Reliability score: 70/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 1"},
        // Error handling is judged for the whole pipeline, not per node.
        ReliabilityCase{"SideOutputsAnywhereHandleErrors",
                        {make_node("node_p", pardo("ParseJson")),
                         make_node("node_t", pardo("Tag", {.side_outputs = true})), sink_named("node_s", "Sink")},
                        {1, 0, 1}, 85, {},
                        "Reliability score: 85/100 | Error handling: ✓ | DLQ: ✗ | Sinks: 1"},
        ReliabilityCase{"EachParsingStepWithoutHandling",
                        {make_node("node_d", pardo("DecodeFn")), make_node("node_f", pardo("Format")),
                         make_node("node_e", pardo("ExtractFields")), sink_named("node_s", "Sink")},
                        {0, 0, 0}, 40, {kNoHandling, kNoHandling},
                        "Reliability score: 40/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 1"},
        // Seven penalties or more floor the score at 0.
        ReliabilityCase{"ScoreFloor",
                        {make_node("node_1", pardo("parse1")), make_node("node_2", pardo("PARSE2")),
                         make_node("node_3", pardo("Parser3")), make_node("node_4", pardo("reparse")),
                         make_node("node_5", pardo("Decode"))},
                        {0, 0, 0}, 0, {kNoHandling, kNoHandling, kNoHandling, kNoHandling, kNoHandling, "RELIABILITY_NO_SINK"},
                        "Reliability score: 0/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 0"},
        ReliabilityCase{"SixPenaltiesLeaveTen",
                        {make_node("node_1", pardo("parse1")), make_node("node_2", pardo("parse2")),
                         make_node("node_3", pardo("parse3")), sink_named("node_s", "Sink")},
                        {0, 0, 0}, 25, {kNoHandling, kNoHandling, kNoHandling},
                        "Reliability score: 25/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 1"},
        ReliabilityCase{"NothingMissing",
                        {make_node("node_t", pardo("ParseFn", {.side_outputs = true})),
                         sink_named("node_s", "ErrorsToBigQuery")},
                        {1, 1, 1}, 100, {},
                        "Reliability score: 100/100 | Error handling: ✓ | DLQ: ✓ | Sinks: 1"},
        ReliabilityCase{"DeadLetterNamesAnyCase",
                        {sink_named("node_a", "Out"), sink_named("node_b", "DeadLetters")},
                        {0, 1, 0}, 70, {"RELIABILITY_MULTIPLE_SINKS"},
                        "Reliability score: 70/100 | Error handling: ✗ | DLQ: ✓ | Sinks: 2"},
        ReliabilityCase{"DlqInTheName", {sink_named("node_a", "to_DLQ")}, {0, 1, 0}, 85, {},
                        "Reliability score: 85/100 | Error handling: ✗ | DLQ: ✓ | Sinks: 1"},
        // The name counts, not the id or the sink type.
        ReliabilityCase{"IdIsNoDeadLetterSink", {make_node("node_errors", sink(), "Sink")}, {0, 0, 0}, 70, {},
                        "Reliability score: 70/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 1"},
        ReliabilityCase{"ThreeSinks",
                        {sink_named("node_a", "A"), make_node("node_x", flatten()), sink_named("node_b", "B"),
                         sink_named("node_c", "C")},
                        {0, 0, 0}, 55, {"RELIABILITY_MULTIPLE_SINKS"},
                        "Reliability score: 55/100 | Error handling: ✗ | DLQ: ✗ | Sinks: 3"}),
    [](const ::testing::TestParamInfo<ReliabilityCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(Reliability, NoErrorHandlingFindingNamesTheStep) {
  // Both steps bear the id node_p, yet each gets its own finding, titled by the step's name with
  // the "(" kept as written. The missing sink adds a third, Critical finding.
  const AnalysisResult r = run(
      ReliabilityAnalyzer(),
      chained_graph({make_node("node_p", pardo("ParseJson(")), make_node("node_p", pardo("ExtractAll"))}));
  // The same three-way recommendation goes with every no-handling finding.
  const std::string recommendation =
      "Implement one of:\n1. Try-catch with side output for failed records\n2. Dead-letter queue pattern\n"
      "3. Graceful fallback value";
  // The findings are expected in this order: the two no-handling ones in node order, then the
  // no-sink one. Their impact figures are 0.1 for each step and 100.0 for the missing sink.
  expect_findings(
      r,
      {{kNoHandling,
        RiskSeverity::High,
        FindingType::ReliabilityRisk,
        "'ParseJson(' lacks error handling",
        "Transform 'ParseJson(' performs parsing/decoding but has no visible error handling. Malformed input "
        "will cause silent failures or exceptions.",
        {"node_p"},
        recommendation,
        Impact{{}, {}, 0.1},
        0.85f},
       {kNoHandling,
        RiskSeverity::High,
        FindingType::ReliabilityRisk,
        "'ExtractAll' lacks error handling",
        "Transform 'ExtractAll' performs parsing/decoding but has no visible error handling. Malformed input "
        "will cause silent failures or exceptions.",
        {"node_p"},
        recommendation,
        Impact{{}, {}, 0.1},
        0.85f},
       {"RELIABILITY_NO_SINK",
        RiskSeverity::Critical,
        FindingType::ReliabilityRisk,
        "Pipeline has no sink/output",
        "The pipeline processes data but has no output. All data is discarded.",
        {},
        "Add a sink operation (WriteToBigQuery, WriteToPubSub, etc.)",
        Impact{{}, {}, 100.0},
        0.99f}});
  // -15 x 5 penalties.
  EXPECT_EQ(*r.metrics.find("reliability_score"), 25.0);
}

// The sinks named A and C share node_a. The affected nodes keep one entry per sink in node order,
// duplicates included, and this finding carries no recommendation or impact.
TEST(Reliability, MultipleSinksFinding) {
  const AnalysisResult r =
      run(ReliabilityAnalyzer(),
          chained_graph({sink_named("node_a", "A"), sink_named("node_b", "B"), sink_named("node_a", "C")}));
  expect_findings(r, {{"RELIABILITY_MULTIPLE_SINKS",
                       RiskSeverity::Low,
                       FindingType::ConfigurationIssue,
                       "Pipeline has 3 sinks (fan-out)",
                       "Multiple sinks increase complexity. Ensure all outputs are coordinated.",
                       {"node_a", "node_b", "node_a"},
                       std::nullopt,
                       std::nullopt,
                       0.8f}});
}

TEST(Reliability, NamesAreLowerCasedInFull) {
  // U+0130 lower-cases to "i" and a combining dot: it leaves a keyword after
  // it whole but breaks one it stands inside.
  const AnalysisResult r =
      run(ReliabilityAnalyzer(),
          chained_graph({make_node("node_a", pardo("\u0130DECODE")), sink_named("node_s", "DEADLETTER")}));
  // "DECODE" after U+0130 is still found, and the upper-case "DEADLETTER" name still sets the
  // dead-letter flag.
  EXPECT_EQ(finding_ids(r), (std::vector<std::string>{kNoHandling}));
  EXPECT_EQ(*r.metrics.find("has_dead_letter_queue"), 1.0);
  const AnalysisResult broken =
      run(ReliabilityAnalyzer(),
          chained_graph({make_node("node_a", pardo("EXTRACT")), make_node("node_b", pardo("PARS\u0130E"))}));
  // Only EXTRACT is flagged, because lowering the U+0130 inside PARS…E in full leaves no "parse"
  // in the name. The missing sink adds its finding after it.
  EXPECT_EQ(finding_ids(broken), (std::vector<std::string>{kNoHandling, "RELIABILITY_NO_SINK"}));
}

}  // namespace
}  // namespace dadeduzevov
