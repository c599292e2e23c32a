/*
 * Judges a Flink job's state handling in two independent passes. The first state backend marker
 * node is checked for a heap-bound backend, a deprecated one, or RocksDB without incremental
 * checkpoints. Each keyed-state marker node's key expression is then checked for skew. A pipeline
 * with keyed state but no backend marker gets the unspecified-backend finding instead. The
 * measured key cardinality is read once from the profile, and the same value is applied to every
 * keyed stream through the shared skew rule built from the two keyed-state texts.
 */
#include "core/analyzers/flink_state.h"

#include <optional>
#include <string>
#include <utility>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"

namespace dadeduzevov {
namespace {

constexpr FindingText kHeapRisk{
    .id = "FLINK_STATE_BACKEND_HEAP_RISK",
    .severity = RiskSeverity::High,
    .type = FindingType::ScalabilityRisk,
    .title = "Heap-bound state backend in use: {}",
    .description =
        "{} keeps all state as Java objects on the JVM heap. If keyed state grows beyond "
        "available heap (many distinct keys, large per-key state, or long windows), the "
        "TaskManager will hit OutOfMemoryError.",
    .recommendation =
        "Switch to EmbeddedRocksDBStateBackend for state that can grow large or is hard "
        "to bound in advance -- it spills to local disk instead of requiring everything "
        "in heap.",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.7f};

constexpr FindingText kDeprecatedFs{
    .id = "FLINK_STATE_BACKEND_DEPRECATED_FS",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "FsStateBackend is deprecated",
    .description =
        "FsStateBackend was deprecated in Flink 1.13+ in favor of the unified "
        "HashMapStateBackend (same semantics) plus a separate checkpoint storage "
        "configuration.",
    .recommendation =
        "Migrate to HashMapStateBackend with `set_checkpoint_storage(...)` pointed at "
        "your durable filesystem.",
    .impact = std::nullopt,
    .confidence = 0.6f};

constexpr FindingText kRocksDbNoIncremental{
    .id = "FLINK_STATE_BACKEND_ROCKSDB_NO_INCREMENTAL",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "RocksDB state backend without incremental checkpoints",
    .description =
        "Without incremental checkpointing, RocksDB uploads the full state snapshot on "
        "every checkpoint instead of just the delta. As state grows, checkpoint duration "
        "and I/O grow with it.",
    .recommendation =
        "Enable incremental checkpoints, e.g. `EmbeddedRocksDBStateBackend(True)` / "
        "`env.get_checkpoint_config().enable_incremental_checkpointing(True)`.",
    .impact = Impact{std::nullopt, 200.0, std::nullopt},
    .confidence = 0.65f};

constexpr FindingText kUnspecified{
    .id = "FLINK_STATE_BACKEND_UNSPECIFIED",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ConfigurationIssue,
    .title = "No explicit state backend configured",
    .description =
        "This pipeline uses keyed state but no `set_state_backend(...)` call was found. "
        "The default varies by Flink version/cluster config, which makes state size and "
        "checkpoint behavior unpredictable across environments.",
    .recommendation =
        "Explicitly configure a state backend: EmbeddedRocksDBStateBackend for state "
        "that may exceed heap, HashMapStateBackend for small, fast-access state.",
    .impact = std::nullopt,
    .confidence = 0.65f};

constexpr FindingText kLowCardinality{
    .id = "FLINK_KEYED_STATE_LOW_CARDINALITY_MEASURED",
    .severity = RiskSeverity::Critical,
    .type = FindingType::PerformanceRisk,
    .title = "Measured key cardinality ({}) on key_by('{}') is dangerously low",
    .description =
        "The supplied data profile reports only {} distinct key(s) for this keyed stream. "
        "Flink assigns each key to exactly one subtask's state, so this concentrates both "
        "processing and state on a handful of subtasks.",
    .recommendation =
        "Add a synthetic sharding dimension to the key (e.g. hash(payload) % N) to "
        "spread keyed state across more subtasks.",
    .impact = Impact{4.0, std::nullopt, 100.0},
    .confidence = 0.88f};

// Severity and confidence depend on the profile; see below.
constexpr FindingText kHotKey{
    .id = "FLINK_KEYED_STATE_HOT_KEY_RISK",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "Keyed state on '{}' may concentrate load",
    .description =
        "`key_by({})` partitions state by a domain that commonly has skewed cardinality "
        "(a few keys carry disproportionate traffic). Flink pins each key's state and "
        "processing to one subtask, so a hot key becomes a hot subtask.",
    .recommendation =
        "Consider a two-stage key: shard the hot key with a salted sub-key for local "
        "aggregation, then re-key on the original field for the final combine.",
    .impact = Impact{2.5, std::nullopt, 5.0},
    .confidence = 0.75f};

// Fixed, whatever rules the caller holds.
constexpr std::string_view kHotKeyWords[] = {"customer",     "tenant", "org",     "account", "user",
                                             "organization", "client", "partner", "company"};
// Example with a measured figure: 500 distinct keys is below 1000 and fires the low-cardinality
// finding, while 150000 is at or above 100000 and falls in the Medium case.
constexpr std::uint64_t kLowCardinalityBelow = 1000;     // measured below fires
constexpr std::uint64_t kDowngradeCardinality = 100000;  // measured at or above: Medium

// The backend name comes from the "backend" property. When that property is absent the name reads
// as "unknown", which matches none of the cases below and so yields no finding.
void judge_backend(const TransformNode& backend, AnalysisResult& result) {
  const std::string_view name = backend.properties.get_text("backend").value_or("unknown");
  // Names are matched exactly, so a variant spelling of either heap backend is not reported as
  // heap-bound.
  if (name == "MemoryStateBackend" || name == "HashMapStateBackend") {
    // The backend name is passed on as the figure for the {} in the heap-risk title and
    // description.
    result.findings.push_back(make_finding(kHeapRisk, backend.id, name));
  } else if (name == "FsStateBackend") {
    result.findings.push_back(make_finding(kDeprecatedFs, backend.id));
  } else if (name.find("RocksDB") != std::string_view::npos &&
             backend.properties.get_flag("incremental") != true) {
    result.findings.push_back(make_finding(kRocksDbNoIncremental, backend.id));
  }
}

// Ties the two keyed-state texts to the thresholds above, forming the one rule that judge_key_skew
// applies to every keyed stream.
constexpr KeySkewRule kKeySkew{.low = kLowCardinality,
                               .risky = kHotKey,
                               .measured_confidence = 0.85f,
                               .low_below = kLowCardinalityBelow,
                               .downgrade_from = kDowngradeCardinality};

}  // namespace

Result<AnalysisResult> FlinkStateAnalyzer::analyze(const AnalysisContext& context) const {
  const CustomNodeIndex& markers = custom_node_index(context);
  // All keyed-state marker nodes are kept, since each one is judged separately below.
  const std::vector<const TransformNode*> keyed = markers.nodes("flink_keyed_state");
  const TransformNode* backend = markers.first("flink_state_backend");
  // Empty when the profile gives no figure; the skew judgement then has only the key text and the
  // fixed word list to go on.
  const std::optional<std::uint64_t> cardinality = measured_key_cardinality(context);

  AnalysisResult result = start_result(*this);
  result.confidence = 0.78f;
  result.metrics.set("keyed_state_count", static_cast<double>(keyed.size()));
  // Both metrics are set before any finding, so they appear even when nothing is found.
  result.metrics.set("state_backend_configured", backend != nullptr ? 1.0 : 0.0);
  // A backend marker is judged even when the pipeline has no keyed state. The unspecified finding
  // needs both no backend and at least one keyed stream.
  if (backend != nullptr) {
    judge_backend(*backend, result);
  } else if (!keyed.empty()) {
    // This finding carries no affected nodes.
    result.findings.push_back(make_finding(kUnspecified));
  }
  result.findings.reserve(result.findings.size() + keyed.size());  // at most one per keyed stream
  for (const TransformNode* node : keyed) {
    // A keyed stream with no "key_expr" property is judged under the key text "unknown".
    const std::string_view key = node->properties.get_text("key_expr").value_or("unknown");
    // Each stream's finding carries that stream's own node id, but all streams share the one
    // pipeline-wide cardinality value.
    if (auto f = judge_key_skew(kKeySkew, kHotKeyWords, key, node->id, cardinality)) {
      result.findings.push_back(std::move(*f));
    }
  }

  result.summary = count_summary(result, "Found {} state-related risk(s)",
                                 "No state backend or keyed-state risks detected");
  return result;
}

}  // namespace dadeduzevov
