/*
 * Judges a Flink job's checkpoint settings from the first checkpoint marker node and the
 * pipeline's "has_state" attribute, and records as a metric whether checkpointing is configured.
 * With no marker, a stateful job gets one critical finding and a stateless one gets none, and
 * analysis ends there. With a marker, its interval_ms, mode and timeout_ms properties are each
 * checked on their own, so one marker can yield up to three findings. Every finding built after a
 * marker is found names that marker's id as its affected node.
 */
#include "core/analyzers/flink_checkpoint.h"

#include <optional>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"

namespace dadeduzevov {
namespace {

constexpr FindingText kDisabled{
    .id = "FLINK_CHECKPOINT_DISABLED",
    .severity = RiskSeverity::Critical,
    .type = FindingType::ReliabilityRisk,
    .title = "Stateful Flink pipeline without checkpointing enabled",
    .description =
        "This pipeline uses keyed/stateful operators (KeyedProcessFunction, ValueState, "
        "key_by, ...) but no `enable_checkpointing(...)` call was detected. Without "
        "checkpointing, a task failure loses all in-flight state and offsets -- there is "
        "no recovery point.",
    .recommendation =
        "Call `env.enable_checkpointing(<interval_ms>, CheckpointingMode.EXACTLY_ONCE)` "
        "before executing the job. A 30-120s interval is a reasonable starting point "
        "for most workloads.",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.85f};

constexpr FindingText kTooAggressive{
    .id = "FLINK_CHECKPOINT_INTERVAL_TOO_AGGRESSIVE",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "Checkpoint interval is very aggressive ({}ms)",
    .description =
        "Checkpointing more often than once per second forces frequent barrier alignment "
        "and state snapshotting, which competes with real processing for CPU/I/O and can "
        "increase backpressure under load.",
    .recommendation =
        "Increase the checkpoint interval to at least a few seconds (commonly 30-120s) "
        "unless you have measured that this workload tolerates frequent snapshots.",
    .impact = Impact{1.3, std::nullopt, std::nullopt},
    .confidence = 0.75f};

constexpr FindingText kTooLong{
    .id = "FLINK_CHECKPOINT_INTERVAL_TOO_LONG",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "Checkpoint interval is very long ({} minutes)",
    .description =
        "A long checkpoint interval means a failure can lose or force replay of a "
        "correspondingly large window of state and events, increasing recovery time and "
        "duplicate-processing risk.",
    .recommendation =
        "Reduce the interval so a worst-case restart replays a bounded, acceptable "
        "amount of data for your SLA -- 30-120s is typical for most streaming workloads.",
    .impact = Impact{std::nullopt, std::nullopt, 5.0},
    .confidence = 0.7f};

constexpr FindingText kModeUnspecified{
    .id = "FLINK_CHECKPOINT_MODE_UNSPECIFIED",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "Checkpointing mode not explicitly set",
    .description =
        "`enable_checkpointing(interval)` was called without an explicit "
        "CheckpointingMode. Flink defaults to EXACTLY_ONCE, but relying on the implicit "
        "default makes the guarantee easy to lose track of during refactors.",
    .recommendation =
        "Pass the mode explicitly: `env.enable_checkpointing(interval_ms, "
        "CheckpointingMode.EXACTLY_ONCE)`.",
    .impact = std::nullopt,
    .confidence = 0.55f};

constexpr FindingText kAtLeastOnce{
    .id = "FLINK_CHECKPOINT_AT_LEAST_ONCE",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "Checkpointing mode is AT_LEAST_ONCE",
    .description =
        "AT_LEAST_ONCE allows duplicate delivery of records on restore. This is only safe "
        "if every downstream sink is idempotent or deduplicates on a stable key.",
    .recommendation =
        "Switch to CheckpointingMode.EXACTLY_ONCE unless throughput is checkpoint-bound "
        "and all sinks are verified idempotent.",
    .impact = std::nullopt,
    .confidence = 0.65f};

constexpr FindingText kNoTimeout{
    .id = "FLINK_CHECKPOINT_NO_TIMEOUT_CONFIGURED",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "No explicit checkpoint timeout configured",
    .description =
        "Without `set_checkpoint_timeout(...)`, Flink's default (10 minutes) applies. For "
        "pipelines with large state, checkpoints that run long under load can be silently "
        "aborted right when they're most needed.",
    .recommendation =
        "Set an explicit timeout via "
        "`env.get_checkpoint_config().set_checkpoint_timeout(<ms>)` sized to your "
        "largest expected state snapshot.",
    .impact = std::nullopt,
    .confidence = 0.55f};

// Both bounds are strict. 1000 ms and 600000 ms (ten minutes) both pass, while 999 ms, 0 ms or
// 600001 ms fire.
constexpr std::uint64_t kMinIntervalMs = 1000;    // below fires
constexpr std::uint64_t kMaxIntervalMs = 600000;  // above fires

// A job counts as stateful only when the "has_state" attribute is present and is exactly "true". A
// missing attribute or any other text, such as "True" or "1", reads as stateless, which silences
// the no-checkpointing finding.
bool is_stateful(const PipelineIR& ir) {
  const auto it = ir.metadata.attributes.find("has_state");
  return it != ir.metadata.attributes.end() && it->second == "true";
}

}  // namespace

Result<AnalysisResult> FlinkCheckpointAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const CustomNodeIndex& markers = custom_node_index(context);
  const bool stateful = is_stateful(ir);
  // Only the node that first returns is judged; any further checkpoint marker nodes are not looked
  // at.
  const TransformNode* config = markers.first("flink_checkpoint_config");
  AnalysisResult result = start_result(*this);
  result.confidence = 0.8f;
  // This metric is set before the early return, so it appears whether or not a marker exists.
  result.metrics.set("checkpointing_configured", config != nullptr ? 1.0 : 0.0);

  // Without a marker there are no properties to read, so the interval, mode and timeout checks are
  // skipped, and the stateless case returns with no findings at all.
  if (config == nullptr) {
    if (stateful) {
      // Built without affected nodes, since there is no marker node to point at.
      result.findings.push_back(make_finding(kDisabled));
      result.summary = "Stateful pipeline with no checkpointing configured";
    } else {
      result.summary = "No checkpointing configuration detected (stateless pipeline)";
    }
    return result;
  }

  const Properties& p = config->properties;
  // An absent interval gives neither the interval metric nor an interval finding; that metric
  // exists only when the property does.
  if (const std::optional<std::uint64_t> interval = p.get_count("interval_ms")) {
    result.metrics.set("checkpoint_interval_ms", static_cast<double>(*interval));
    if (*interval < kMinIntervalMs) {
      // The interval in milliseconds is passed as the figure for the {} in the title, e.g. 500 for
      // a 500 ms interval.
      result.findings.push_back(make_finding(kTooAggressive, config->id, *interval));
    } else if (*interval > kMaxIntervalMs) {
      // Minutes come from integer division: 900000 ms gives 15, and 659999 ms gives 10 although it
      // is almost eleven minutes.
      result.findings.push_back(make_finding(kTooLong, config->id, *interval / 60000));
    }
  }
  const std::optional<std::string_view> mode = p.get_text("mode");
  // A missing mode is reported as unspecified; an explicit "EXACTLY_ONCE" gets no finding.
  if (!mode) {
    result.findings.push_back(make_finding(kModeUnspecified, config->id));
  } else if (*mode == "AT_LEAST_ONCE") {
    result.findings.push_back(make_finding(kAtLeastOnce, config->id));
  }
  // Checked independently of the interval and mode, so a marker with no properties at all still
  // yields two findings: unspecified mode and no timeout.
  if (!p.get_count("timeout_ms")) result.findings.push_back(make_finding(kNoTimeout, config->id));

  result.summary = count_summary(result, "Found {} checkpoint configuration issue(s)",
                                 "Checkpointing is configured and looks reasonable");
  return result;
}

}  // namespace dadeduzevov
