/*
 * Checks a Flink job's watermarks against its windows. Window nodes are taken from the graph by
 * kind, while the watermark and keyed-state information comes from marker nodes. A missing
 * watermark is reported only when at least one window is event time, and an oversized
 * out-of-orderness bound only when a watermark marker exists. The keyed-without-window check runs
 * regardless of either.
 */
#include "core/analyzers/flink_watermark.h"

#include <algorithm>
#include <optional>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/analyzers/windowing.h"

namespace dadeduzevov {
namespace {

constexpr FindingText kMissing{
    .id = "FLINK_WATERMARK_MISSING",
    .severity = RiskSeverity::High,
    .type = FindingType::ReliabilityRisk,
    .title = "Event-time windowing without a watermark strategy",
    .description =
        "Event-time windows are detected but no `WatermarkStrategy` "
        "(forBoundedOutOfOrderness/forMonotonousTimestamps + "
        "assign_timestamps_and_watermarks) was found. Without watermarks, Flink has no "
        "signal for when a window is complete, so event-time windows may never fire.",
    .recommendation =
        "Assign a watermark strategy on the source stream: "
        "`ds.assign_timestamps_and_watermarks(WatermarkStrategy.for_bounded_out_of_"
        "orderness(Duration.of_seconds(N)))`.",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.78f};

constexpr FindingText kExcessive{
    .id = "FLINK_WATERMARK_EXCESSIVE_OUT_OF_ORDERNESS",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Bounded out-of-orderness is very large ({} minutes)",
    .description =
        "A large out-of-orderness bound delays the watermark, which delays every "
        "downstream event-time window from firing. Results lag proportionally.",
    .recommendation =
        "Tighten the bound to the smallest value that matches your source's real "
        "late-arrival distribution, and use `allowedLateness`/a side-output for the rare "
        "outliers instead of a huge global bound.",
    .impact = Impact{1.5, std::nullopt, std::nullopt},
    .confidence = 0.65f};

constexpr FindingText kKeyedNoWindow{
    .id = "FLINK_KEYED_STREAM_NO_WINDOW",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "Keyed stream with no windowing detected",
    .description =
        "A `key_by(...)` was found with no `.window(...)` downstream. Keyed process "
        "functions without windowing accumulate state indefinitely unless the DoFn manages "
        "its own timers/cleanup -- easy to get wrong and easy to miss in review.",
    .recommendation =
        "Either add explicit windowing, or confirm the KeyedProcessFunction registers "
        "cleanup timers (state.clear() on a TTL/expiry timer).",
    .impact = std::nullopt,
    .confidence = 0.55f};

constexpr std::uint64_t kMaxOutOfOrdernessSec = 3600;  // above fires

// Only the exact text "processing" makes a processing-time window.
bool is_event_time(const TransformNode* window) {
  // A window with no "time_domain" property compares unequal to "processing", so it counts as
  // event time.
  return window->properties.get_text("time_domain") != "processing";
}

}  // namespace

Result<AnalysisResult> FlinkWatermarkAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const CustomNodeIndex& markers = custom_node_index(context);
  // Only whether any keyed-state marker exists matters here; their count is not used.
  const bool keyed = markers.first("flink_keyed_state") != nullptr;
  const std::vector<const TransformNode*> windows =
      graph_facts(context).select(ir, &NodeKind::is<transform::Windowing>);
  // Only the first watermark marker is judged.
  const TransformNode* watermark = markers.first("flink_watermark");

  AnalysisResult result = start_result(*this);
  result.confidence = 0.75f;
  result.metrics.set("window_count", static_cast<double>(windows.size()));
  result.metrics.set("watermark_configured", watermark != nullptr ? 1.0 : 0.0);

  // When a watermark marker exists only its bound is examined, and a marker without
  // "out_of_orderness_sec" gets no finding.
  if (watermark == nullptr) {
    // If even one window is event time, the finding lists every window id, processing-time windows
    // included.
    if (std::any_of(windows.begin(), windows.end(), is_event_time)) {
      result.findings.push_back(make_finding(kMissing, ids_of(windows)));
    }
  } else if (const std::optional<std::uint64_t> bound =
                 watermark->properties.get_count("out_of_orderness_sec");
             bound && *bound > kMaxOutOfOrdernessSec) {
    // The bound is in seconds and must exceed 3600 to fire. The title shows whole minutes by
    // integer division, so 7200 gives 120 and 3659 gives 60.
    result.findings.push_back(make_finding(kExcessive, watermark->id, *bound / 60));
  }
  // Depends only on there being no window nodes at all and some keyed marker, not on the
  // watermark; this finding names no nodes.
  if (windows.empty() && keyed) result.findings.push_back(make_finding(kKeyedNoWindow));

  result.summary = count_summary(result, "Found {} watermark/windowing configuration issue(s)",
                                 "Watermark and windowing configuration looks reasonable");
  return result;
}

}  // namespace dadeduzevov
