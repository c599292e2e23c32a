/*
 * Checks WindowingAnalyzer, which decides from Source nodes whether a pipeline is streaming and
 * then inspects each Windowing node in graph order. A graph counts as streaming when any Source
 * type contains "pubsub" or "kafka" exactly as written; sinks don't count. For each window,
 * streaming without allowed lateness gives a no-lateness finding, and lateness above 86400 gives a
 * long-lateness finding even in batch. A window typed exactly "global" with no trigger then gets a
 * trigger finding. A streaming graph with no window gets a single missing-windowing finding with
 * no affected nodes.
 */
#include "core/analyzers/windowing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Source node with default id "node_read"; only its type string decides streaming.
TransformNode source(KeptText type, KeptText id = "node_read") {
  return make_node(id, transform::Source{type});
}

// Lateness and trigger default to absent; the other two Windowing fields are fixed and no case
// varies them.
TransformNode window(KeptText id, KeptText type, std::optional<std::uint64_t> lateness = std::nullopt,
                     OptionalText trigger = std::nullopt) {
  return make_node(id, transform::Windowing{type, 60, trigger, lateness, "x"});
}

TEST(WindowingAnalyzer, Identity) {
  const WindowingAnalyzer a;
  EXPECT_EQ(a.name(), "WindowingAnalyzer");
  EXPECT_EQ(a.version(), "0.1.0");
  EXPECT_EQ(a.priority(), 4u);
}

// Windows come back in node order with both node_w1 nodes included, and the pubsub Source is
// skipped.
TEST(WindowingAnalyzer, FindsWindowingOperationsInNodeOrder) {
  const PipelineIR ir = chained_graph({window("node_w1", "fixed"), source("pubsub"),
                                       window("node_w2", "global"), window("node_w1", "session")});
  // Pointers into ir.nodes, so the result refers to the graph's own nodes.
  std::vector<const TransformNode*> expected = {&ir.nodes[0], &ir.nodes[2], &ir.nodes[3]};
  EXPECT_EQ(WindowingAnalyzer::find_windowing_operations(ir), expected);
}

TEST(WindowingAnalyzer, EveryFindingText) {
  // A pubsub source alone gives only the missing-windowing finding, with no affected nodes.
  const AnalysisResult missing = run(WindowingAnalyzer(), chained_graph({source("pubsub")}));
  ASSERT_EQ(missing.findings.size(), 1u);
  expect_finding(
      missing.findings[0],
      {.id = "WINDOWING_MISSING",
       .severity = RiskSeverity::Medium,
       .finding_type = FindingType::ReliabilityRisk,
       .title = "Streaming pipeline without windowing",
       .description = "This appears to be a streaming pipeline (PubSub/Kafka source) but no windowing "
                      "is configured. Without windows, how will results be emitted?",
       .affected_nodes = {},
       .recommendation = "Add explicit windowing (FixedWindows, SlidingWindows, or SessionWindows) or "
                         "configure global windowing with a trigger.",
       .estimated_impact = Impact{std::nullopt, std::nullopt, 100.0},
       .confidence = 0.75f});

  // node_w1, a global window without lateness or trigger, yields the no-lateness finding then the
  // global-trigger finding. node_w2 has lateness 90000, above one day, so it yields only the
  // long-lateness finding.
  const AnalysisResult r =
      run(WindowingAnalyzer(),
          chained_graph({source("pubsub"), window("node_w1", "global"), window("node_w2", "fixed", 90000)}));
  ASSERT_EQ(r.findings.size(), 3u);
  expect_finding(
      r.findings[0],
      {.id = "WINDOWING_NO_LATENESS",
       .severity = RiskSeverity::Medium,
       .finding_type = FindingType::ReliabilityRisk,
       .title = "Missing allowed lateness configuration",
       .description = "Streaming pipelines should configure allowed lateness to handle late-arriving "
                      "data. Without it, late events are silently discarded.",
       .affected_nodes = {"node_w1"},
       .recommendation = "Configure allowed lateness based on your SLA. Example: "
                         ".withAllowedLateness(Duration.standardSeconds(3600))",
       .estimated_impact = Impact{std::nullopt, std::nullopt, 2.0},
       .confidence = 0.82f});
  expect_finding(
      r.findings[1],
      {.id = "WINDOWING_GLOBAL_NO_TRIGGER",
       .severity = RiskSeverity::High,
       .finding_type = FindingType::ReliabilityRisk,
       .title = "Global window without manual trigger",
       .description = "Global windows with default trigger will never emit in unbounded streams. You "
                      "must set a trigger.",
       .affected_nodes = {"node_w1"},
       .recommendation = "Add a trigger: .triggering(Repeatedly(AfterProcessingTime(...))) or "
                         "AfterPane(...).",
       .estimated_impact = Impact{std::nullopt, std::nullopt, 100.0},
       .confidence = 0.9f});
  // The title prints the lateness as a plain integer number of seconds.
  expect_finding(
      r.findings[2],
      {.id = "WINDOWING_LONG_LATENESS",
       .severity = RiskSeverity::Medium,
       .finding_type = FindingType::CostRisk,
       .title = "Very long allowed lateness (90000 seconds)",
       .description = "Long allowed lateness causes state to be retained for days. This increases "
                      "memory/disk costs significantly.",
       .affected_nodes = {"node_w2"},
       .recommendation = "Reduce allowed lateness to match your SLA (typically 1-3 hours). Balance "
                         "correctness against state cost.",
       .estimated_impact = Impact{std::nullopt, 500.0, std::nullopt},
       .confidence = 0.8f});
}

struct WindowCase {
  const char* label;
  std::vector<TransformNode> nodes;
  std::vector<std::string> ids;
  // One entry per finding, in finding order.
  std::vector<std::vector<std::string>> affected;  // per finding
  const char* summary;
  float confidence;
  // Left empty when no long-lateness finding is expected, and then never compared.
  std::string long_title = {};  // title of a WINDOWING_LONG_LATENESS finding, if any
};

class WindowingCases : public ::testing::TestWithParam<WindowCase> {};

// Lateness 0 counts as configured, and an empty trigger string counts as a trigger; only absence
// matters. The largest 64-bit lateness prints in full in the title.
TEST_P(WindowingCases, Findings) {
  const WindowCase& c = GetParam();
  const AnalysisResult r = run(WindowingAnalyzer(), chained_graph(c.nodes));
  EXPECT_EQ(r.analyzer_name, "WindowingAnalyzer");
  EXPECT_EQ(finding_ids(r), c.ids);
  std::vector<std::vector<std::string>> affected;
  for (const Finding& f : r.findings) {
    affected.push_back(f.affected_nodes);
    // Only long-lateness titles are checked, because they embed the node's lateness value.
    if (f.id == "WINDOWING_LONG_LATENESS") {
      EXPECT_EQ(f.title, c.long_title);
    }
  }
  EXPECT_EQ(affected, c.affected);
  EXPECT_EQ(r.metrics.size(), 1u);
  std::size_t windows = 0;
  // The bool from holds_alternative adds 0 or 1, counting every Windowing node whether or not the
  // graph is streaming.
  for (const TransformNode& n : c.nodes) windows += std::holds_alternative<transform::Windowing>(n.node_type);
  EXPECT_EQ(metric(r, "windowing_operation_count"), static_cast<double>(windows));
  EXPECT_EQ(r.summary, c.summary);
  // 0.9 for a batch graph without windows, 0.85 otherwise.
  EXPECT_EQ(r.confidence, c.confidence);
}

// Summary for a batch graph with no windows; a batch graph that has windows reads just "Batch
// pipeline detected".
const char* const kBatchNoWindows = "Batch pipeline detected; windowing not applicable";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowingCases,
    ::testing::Values(
        WindowCase{"TextSourceNoWindow", {source("text_file")}, {}, {}, kBatchNoWindows, 0.9f},
        WindowCase{"NoNodes", {}, {}, {}, kBatchNoWindows, 0.9f},
        WindowCase{"PubSubNoWindow", {source("pubsub")}, {"WINDOWING_MISSING"}, {{}},
                   "Streaming pipeline with 0 windowing operation(s)", 0.85f},
        WindowCase{"KafkaInsideSourceType", {source("my_kafka_topic")}, {"WINDOWING_MISSING"}, {{}},
                   "Streaming pipeline with 0 windowing operation(s)", 0.85f},
        WindowCase{"UpperCaseIsNotStreaming", {source("PUBSUB")}, {}, {}, kBatchNoWindows, 0.9f},
        WindowCase{"PubSubSinkIsNotASource", {make_node("node_out", transform::Sink{"pubsub"})}, {}, {},
                   kBatchNoWindows, 0.9f},
        WindowCase{"AnySourceMakesItStreaming",
                   {source("text_file", "node_a"), source("pubsub", "node_b"), window("node_w", "fixed")},
                   {"WINDOWING_NO_LATENESS"}, {{"node_w"}}, "Streaming pipeline with 1 windowing operation(s)",
                   0.85f},
        WindowCase{"BatchWindowNeedsNoLateness", {source("text_file"), window("node_w", "fixed")}, {}, {},
                   "Batch pipeline detected", 0.85f},
        WindowCase{"LatenessOfOneDayIsFine", {source("pubsub"), window("node_w", "fixed", 86400)}, {}, {},
                   "Streaming pipeline with 1 windowing operation(s)", 0.85f},
        WindowCase{"LatenessAboveOneDay", {source("pubsub"), window("node_w", "fixed", 86401)},
                   {"WINDOWING_LONG_LATENESS"}, {{"node_w"}}, "Streaming pipeline with 1 windowing operation(s)",
                   0.85f, "Very long allowed lateness (86401 seconds)"},
        WindowCase{"LongLatenessInBatchToo", {source("bigquery"), window("node_w", "sliding", 86401)},
                   {"WINDOWING_LONG_LATENESS"}, {{"node_w"}}, "Batch pipeline detected", 0.85f,
                   "Very long allowed lateness (86401 seconds)"},
        WindowCase{"LatenessZeroIsPresent", {source("pubsub"), window("node_w", "fixed", 0)}, {}, {},
                   "Streaming pipeline with 1 windowing operation(s)", 0.85f},
        WindowCase{"GlobalWithoutTriggerAfterLateness",
                   {source("pubsub"), window("node_w", "global", 18446744073709551615u)},
                   {"WINDOWING_LONG_LATENESS", "WINDOWING_GLOBAL_NO_TRIGGER"}, {{"node_w"}, {"node_w"}},
                   "Streaming pipeline with 1 windowing operation(s)", 0.85f,
                   "Very long allowed lateness (18446744073709551615 seconds)"},
        WindowCase{"GlobalWithTrigger", {source("pubsub"), window("node_w", "global", 60, "AfterCount(10)")}, {},
                   {}, "Streaming pipeline with 1 windowing operation(s)", 0.85f},
        WindowCase{"GlobalWithEmptyTriggerHasOne", {source("pubsub"), window("node_w", "global", 60, "")}, {},
                   {}, "Streaming pipeline with 1 windowing operation(s)", 0.85f},
        WindowCase{"GlobalInBatchWithoutLateness", {window("node_w", "global")}, {"WINDOWING_GLOBAL_NO_TRIGGER"},
                   {{"node_w"}}, "Batch pipeline detected", 0.85f},
        WindowCase{"GlobalIsExactText", {window("node_w", "Global"), window("node_v", "global ")}, {}, {},
                   "Batch pipeline detected", 0.85f},
        WindowCase{"FindingsFollowWindowOrder",
                   {window("node_w1", "global"), source("pubsub"), window("node_w2", "fixed")},
                   {"WINDOWING_NO_LATENESS", "WINDOWING_GLOBAL_NO_TRIGGER", "WINDOWING_NO_LATENESS"},
                   {{"node_w1"}, {"node_w1"}, {"node_w2"}}, "Streaming pipeline with 2 windowing operation(s)",
                   0.85f}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
}  // namespace dadeduzevov
