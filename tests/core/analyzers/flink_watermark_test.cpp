/*
 * Runs FlinkWatermarkAnalyzer over marker graphs built from a watermark node, a keyed-state node
 * and window nodes, and checks the findings, metrics and summary. A window counts as
 * processing-time only when its time domain is the exact text "processing". Without a watermark
 * node, any other window raises one missing-watermark finding naming every window. The
 * out-of-orderness bound is judged whether or not windows exist, and keyed state with no window
 * raises its own finding. A final test calls WindowingAnalyzer::find_windowing_operations directly
 * to pin which nodes count as windows and in what order.
 */
#include "core/analyzers/flink_watermark.h"

#include <gtest/gtest.h>

#include "core/analyzers/windowing.h"
#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Watermark marker node_m with a bounded strategy. The limit is 3600 seconds: 3600 passes and 3601
// is excessive. Only uint_value bounds are judged, so 7200.0, -7200 and null raise nothing, yet
// the node still sets watermark_configured=1.
NodeShape watermark(PropertyValue bound) {
  return marker("node_m", "flink_watermark",
                {{"strategy", text_value("bounded_out_of_orderness")}, {"out_of_orderness_sec", bound}});
}
// A keyed-state marker. With no window anywhere it raises the keyed-no-window finding, while
// ProcessingWindowsOnly shows that processing-time windows silence it.
NodeShape keyed() { return marker("node_k", "flink_keyed_state", {{"key_expr", text_value("k")}}); }
// The two window helpers differ only in the time-domain text they pass.
NodeShape event(std::string id) { return window(std::move(id), text_value("event")); }
NodeShape processing(std::string id) { return window(std::move(id), text_value("processing")); }

// Summary when there are no findings; otherwise it reads "Found N watermark/windowing
// configuration issue(s)".
const char* kFine = "Watermark and windowing configuration looks reasonable";
// Names no node. It is listed after the out-of-orderness finding even when the keyed node precedes
// the watermark node in the graph.
const ExpectedFinding kNoWindow{
    "FLINK_KEYED_STREAM_NO_WINDOW",
    RiskSeverity::Medium,
    FindingType::ReliabilityRisk,
    "Keyed stream with no windowing detected",
    "A `key_by(...)` was found with no `.window(...)` downstream. Keyed process functions without windowing "
    "accumulate state indefinitely unless the DoFn manages its own timers/cleanup -- easy to get wrong and easy "
    "to miss in review.",
    {},
    "Either add explicit windowing, or confirm the KeyedProcessFunction registers cleanup timers (state.clear() "
    "on a TTL/expiry timer).",
    std::nullopt,
    0.55f};
// Takes every window id in graph order, processing-time windows included. A single finding covers
// all the windows, so the summary count stays at 1.
ExpectedFinding missing(std::vector<std::string> ids) {
  return {
      "FLINK_WATERMARK_MISSING",
      RiskSeverity::High,
      FindingType::ReliabilityRisk,
      "Event-time windowing without a watermark strategy",
      "Event-time windows are detected but no `WatermarkStrategy` (forBoundedOutOfOrderness/"
      "forMonotonousTimestamps + assign_timestamps_and_watermarks) was found. Without watermarks, Flink has no "
      "signal for when a window is complete, so event-time windows may never fire.",
      std::move(ids),
      "Assign a watermark strategy on the source stream: `ds.assign_timestamps_and_watermarks("
      "WatermarkStrategy.for_bounded_out_of_orderness(Duration.of_seconds(N)))`.",
      Impact{{}, {}, 100.0},
      0.78f};
}
// The title gives whole minutes with the fraction dropped: 3601 s gives 60, 4000 s gives 66 and
// 7199 s gives 119.
ExpectedFinding excessive(const char* minutes) {
  return {
      "FLINK_WATERMARK_EXCESSIVE_OUT_OF_ORDERNESS",
      RiskSeverity::Medium,
      FindingType::PerformanceRisk,
      std::string("Bounded out-of-orderness is very large (") + minutes + " minutes)",
      "A large out-of-orderness bound delays the watermark, which delays every downstream event-time window "
      "from firing. Results lag proportionally.",
      {"node_m"},
      "Tighten the bound to the smallest value that matches your source's real late-arrival distribution, "
      "and use `allowedLateness`/a side-output for the rare outliers instead of a huge global bound.",
      Impact{1.5, {}, {}},
      0.65f};
}
// window_count counts every window node, whatever its time domain. watermark_configured is 1
// whenever a watermark node is present, whether or not its bound is usable.
std::vector<std::string> metrics(const char* windows, const char* watermark_configured) {
  return {std::string("window_count=") + windows,
          std::string("watermark_configured=") + watermark_configured};
}

// Parameterised fixture, with each instantiation named by case_name.
class FlinkWatermark : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FlinkWatermark, Judges) { expect_outcome(FlinkWatermarkAnalyzer(), GetParam(), 0.75f); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FlinkWatermark,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = metrics("0", "0"), .summary = kFine}},
        MarkerCase{"EventWindowWithoutWatermark", {{event("node_w1")}}, {},
                   {.findings = {missing({"node_w1"})}, .metrics = metrics("1", "0"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        // Every window is named, processing-time ones included.
        MarkerCase{"MixedWindowsWithoutWatermark", {{processing("node_w1"), event("node_w2")}}, {},
                   {.findings = {missing({"node_w1", "node_w2"})}, .metrics = metrics("2", "0"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        MarkerCase{"ProcessingWindowsOnly", {{keyed(), processing("node_w1"), processing("node_w2")}}, {},
                   {.metrics = metrics("2", "0"), .summary = kFine}},
        // Only the JSON string "processing" makes a processing-time window.
        MarkerCase{"TimeDomainOfOtherTypes",
                   {{window("node_w1", std::nullopt), window("node_w2", kNull), window("node_w3", uint_value(1)),
                     window("node_w4", text_value("Processing"))}},
                   {},
                   {.findings = {missing({"node_w1", "node_w2", "node_w3", "node_w4"})}, .metrics = metrics("4", "0"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        MarkerCase{"BoundOfAnHour", {{watermark(uint_value(3600)), event("node_w")}}, {},
                   {.metrics = metrics("1", "1"), .summary = kFine}},
        MarkerCase{"BoundJustAboveAnHour", {{watermark(uint_value(3601)), event("node_w")}}, {},
                   {.findings = {excessive("60")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        MarkerCase{"MinutesAreTruncated", {{watermark(uint_value(7199)), event("node_w")}}, {},
                   {.findings = {excessive("119")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        MarkerCase{"ExcessiveWithoutWindows", {{watermark(uint_value(7200))}}, {},
                   {.findings = {excessive("120")}, .metrics = metrics("0", "1"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        MarkerCase{"MonotonousHasNoBound", {{watermark(kNull), event("node_w")}}, {},
                   {.metrics = metrics("1", "1"), .summary = kFine}},
        // A bound of another JSON type is no bound.
        MarkerCase{"BoundOfOtherTypes", {{watermark(7200.0), marker("node_n", "flink_watermark",
                                                                     {{"out_of_orderness_sec", uint_value(9000)}})}},
                   {}, {.metrics = metrics("0", "1"), .summary = kFine}},
        MarkerCase{"NegativeBound", {{watermark(int_value(-7200))}}, {}, {.metrics = metrics("0", "1"), .summary = kFine}},
        MarkerCase{"KeyedWithoutWindow", {{keyed()}}, {},
                   {.findings = {kNoWindow}, .metrics = metrics("0", "0"),
                    .summary = "Found 1 watermark/windowing configuration issue(s)"}},
        MarkerCase{"ExcessiveThenKeyedWithoutWindow", {{keyed(), watermark(uint_value(4000))}}, {},
                   {.findings = {excessive("66"), kNoWindow}, .metrics = metrics("0", "1"),
                    .summary = "Found 2 watermark/windowing configuration issue(s)"}}),
    case_name);
// clang-format on

TEST(WindowingSelection, KeepsWindowingNodesInNodeOrder) {
  // Mixes a keyed node, a bare flink_window marker and two window() nodes. Only the two window()
  // nodes come back, in the order they were added, and node_x is skipped.
  const PipelineIR ir =
      build({{keyed(), event("node_w1"), marker("node_x", "flink_window"), processing("node_w2")}});
  std::vector<std::string> ids;
  for (const TransformNode* n : WindowingAnalyzer::find_windowing_operations(ir)) ids.push_back(n->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"node_w1", "node_w2"}));
}

}  // namespace
}  // namespace dadeduzevov
