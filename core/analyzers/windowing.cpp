/*
 * Checks a Beam pipeline's windowing steps against whether the graph facts call it streaming. A
 * batch graph with no windowing ends early with no findings, and a streaming one with none gets a
 * single missing-windowing finding. Otherwise each windowing node is checked in node order for its
 * allowed lateness and for a global window without a trigger. Besides the findings, the result
 * carries the windowing count metric and a summary naming the mode.
 */
#include "core/analyzers/windowing.h"

#include <algorithm>
#include <string>
#include <variant>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"

namespace dadeduzevov {
namespace {

// Output contract.
constexpr FindingText kMissing{
    .id = "WINDOWING_MISSING",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "Streaming pipeline without windowing",
    .description =
        "This appears to be a streaming pipeline (PubSub/Kafka source) but no windowing is "
        "configured. Without windows, how will results be emitted?",
    .recommendation =
        "Add explicit windowing (FixedWindows, SlidingWindows, or SessionWindows) or "
        "configure global windowing with a trigger.",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.75f};

constexpr FindingText kNoLateness{
    .id = "WINDOWING_NO_LATENESS",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "Missing allowed lateness configuration",
    .description =
        "Streaming pipelines should configure allowed lateness to handle late-arriving data. "
        "Without it, late events are silently discarded.",
    .recommendation =
        "Configure allowed lateness based on your SLA. Example: "
        ".withAllowedLateness(Duration.standardSeconds(3600))",
    .impact = Impact{std::nullopt, std::nullopt, 2.0},
    .confidence = 0.82f};

constexpr std::uint64_t kMaxLatenessSec = 86400;  // one day; longer fires
// The title takes the allowed lateness in seconds.
constexpr FindingText kLongLateness{
    .id = "WINDOWING_LONG_LATENESS",
    .severity = RiskSeverity::Medium,
    .type = FindingType::CostRisk,
    .title = "Very long allowed lateness ({} seconds)",
    .description =
        "Long allowed lateness causes state to be retained for days. This increases "
        "memory/disk costs significantly.",
    .recommendation =
        "Reduce allowed lateness to match your SLA (typically 1-3 hours). Balance "
        "correctness against state cost.",
    .impact = Impact{std::nullopt, 500.0, std::nullopt},
    .confidence = 0.8f};

constexpr FindingText kGlobalNoTrigger{
    .id = "WINDOWING_GLOBAL_NO_TRIGGER",
    .severity = RiskSeverity::High,
    .type = FindingType::ReliabilityRisk,
    .title = "Global window without manual trigger",
    .description =
        "Global windows with default trigger will never emit in unbounded streams. You must "
        "set a trigger.",
    .recommendation = "Add a trigger: .triggering(Repeatedly(AfterProcessingTime(...))) or AfterPane(...).",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.9f};

}  // namespace

// Static and context-free: it reads the IR directly rather than the cached graph facts that
// analyze selects from.
std::vector<const TransformNode*> WindowingAnalyzer::find_windowing_operations(const PipelineIR& ir) {
  return nodes_of_type<transform::Windowing>(ir);
}

Result<AnalysisResult> WindowingAnalyzer::analyze(const AnalysisContext& context) const {
  const GraphFacts& facts = graph_facts(context);
  const bool streaming = facts.streaming();
  const std::vector<const TransformNode*> windows =
      facts.select(context.pipeline, &NodeKind::is<transform::Windowing>);
  AnalysisResult result = start_result(*this);
  result.metrics.set("windowing_operation_count", static_cast<double>(windows.size()));
  // Only a graph that is both batch and unwindowed stops here; a batch graph that does window
  // still has its windows checked below.
  if (!streaming && windows.empty()) {
    result.summary = "Batch pipeline detected; windowing not applicable";
    result.confidence = 0.9f;
    return result;
  }
  // With no windows this line is reached only when streaming, so this is the
  // streaming-without-windowing case.
  if (windows.empty()) result.findings.push_back(make_finding(kMissing));
  result.findings.reserve(windows.size());  // a window without lateness, the usual one, gives one

  for (const TransformNode* node : windows) {
    const auto& window = std::get<transform::Windowing>(node->node_type);
    // A missing lateness is flagged only in streaming graphs, while an overlong one is flagged in
    // batch graphs too. The limit is exclusive: 86400 seconds passes, and 90000 gives the title
    // Very long allowed lateness (90000 seconds).
    if (!window.allowed_lateness_sec) {
      if (streaming) result.findings.push_back(make_finding(kNoLateness, node->id));
    } else if (*window.allowed_lateness_sec > kMaxLatenessSec) {
      Finding f = make_finding(kLongLateness, node->id);
      f.title = format_text(kLongLateness.title, *window.allowed_lateness_sec);
      result.findings.push_back(std::move(f));
    }
    // This check is independent of the lateness check, so one window can yield two findings. The
    // type must equal the lowercase word global exactly.
    if (window.window_type == "global" && !window.trigger) {
      result.findings.push_back(make_finding(kGlobalNoTrigger, node->id));
    }
  }

  // The count is printed only for streaming graphs; a batch graph with windows gets the plain
  // batch wording.
  result.summary = streaming ? fill_in("Streaming pipeline with {} windowing operation(s)", windows.size())
                             : std::string("Batch pipeline detected");
  result.confidence = 0.85f;
  return result;
}

}  // namespace dadeduzevov
