/*
 * Turns the Spark join markers into findings. First, the first broadcast-threshold config node is
 * checked for a disabled or excessive threshold. Then each join node yields either an
 * explicit-broadcast notice or, through judge_key_skew, at most one skew finding built from its
 * key expression. The FindingText constants supply the text, and make_finding fills their {} slots
 * from the extra arguments at each call. Thresholds and key patterns come from the analyzer's
 * rules_ copy, and the profile's measured key cardinality, read once, is shared by every join.
 */
#include "core/analyzers/spark_join.h"

#include <optional>
#include <utility>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"

namespace dadeduzevov {
namespace {

// Fired for any negative threshold_bytes, not only -1; its title has no slot, so the call passes
// just the node id.
constexpr FindingText kThresholdDisabled{
    .id = "SPARK_BROADCAST_THRESHOLD_DISABLED",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "autoBroadcastJoinThreshold is disabled",
    .description =
        "Setting autoBroadcastJoinThreshold to -1 disables Spark's automatic broadcast-join "
        "optimization entirely. Every join falls back to a shuffle (sort-merge) join, even "
        "joins against a small dimension table that would otherwise avoid a shuffle.",
    .recommendation =
        "Re-enable automatic broadcast joins (remove the override, or set a sane "
        "threshold like the 10MB default) unless you've hit a specific "
        "broadcast-related failure. Use explicit broadcast() hints for the joins that "
        "need it instead of disabling the optimizer globally.",
    .impact = Impact{1.5, std::nullopt, std::nullopt},
    .confidence = 0.65f};

// Its impact is present with every field null.
constexpr FindingText kThresholdExcessive{
    .id = "SPARK_BROADCAST_THRESHOLD_EXCESSIVE",
    .severity = RiskSeverity::High,
    .type = FindingType::ReliabilityRisk,
    .title = "autoBroadcastJoinThreshold is very high ({} MB)",
    .description =
        "A high broadcast threshold means Spark will automatically collect and broadcast "
        "any table under that size to every executor. If a table grows past what executors "
        "can hold in memory, this causes driver/executor OOM instead of a "
        "slower-but-safe shuffle join.",
    .recommendation =
        "Lower the threshold to a size you've verified is safe for your executor memory "
        "(typically tens to low hundreds of MB), and use explicit broadcast() hints for "
        "specific joins you've validated instead of a large blanket threshold.",
    .impact = Impact{std::nullopt, std::nullopt, std::nullopt},
    .confidence = 0.68f};

// Emitted instead of any skew judgment: a join flagged as broadcast never reaches the key check.
constexpr FindingText kExplicitBroadcast{
    .id = "SPARK_EXPLICIT_BROADCAST_USED",
    .severity = RiskSeverity::Info,
    .type = FindingType::ConfigurationIssue,
    .title = "Explicit broadcast join hint in use",
    .description =
        "This join uses an explicit broadcast() or .hint(\"broadcast\") call. Confirm the "
        "broadcasted side is verifiably small (well under executor memory) -- an explicit "
        "hint bypasses Spark's size-based safety check.",
    .recommendation =
        "Verify the broadcasted DataFrame's size with .count()/storage metrics before "
        "relying on this hint in production, and revisit if the upstream data source can "
        "grow unbounded.",
    .impact = std::nullopt,
    .confidence = 0.55f};

constexpr FindingText kLowCardinality{
    .id = "SPARK_JOIN_LOW_CARDINALITY_MEASURED",
    .severity = RiskSeverity::Critical,
    .type = FindingType::PerformanceRisk,
    .title = "Measured key cardinality ({}) on join key '{}' is dangerously low",
    .description =
        "The supplied data profile reports only {} distinct value(s) for the join key. A "
        "shuffle join partitions rows by this key, so this concentrates most of the join's "
        "data (and compute) onto a handful of tasks -- classic join skew.",
    .recommendation =
        "Salt the skewed key (append a random suffix and explode the smaller side), or "
        "enable Adaptive Query Execution's skew join optimization "
        "(`spark.sql.adaptive.skewJoin.enabled=true`).",
    .impact = Impact{3.5, std::nullopt, 100.0},
    .confidence = 0.85f};

// Severity and confidence depend on the profile; see below.
constexpr FindingText kHighRiskKey{
    .id = "SPARK_JOIN_HIGH_RISK_KEY",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "Join on '{}' may be skewed",
    .description =
        "Joining on '{}' matches a key domain that commonly has a long-tail distribution "
        "(a few values carry disproportionate row counts). A sort-merge/shuffle join on a "
        "skewed key produces straggler tasks that dominate the job's wall-clock time.",
    .recommendation =
        "Enable AQE skew join handling (`spark.sql.adaptive.skewJoin.enabled=true`), or "
        "manually salt the join key if AQE isn't available.",
    .impact = Impact{2.5, std::nullopt, 5.0},
    .confidence = 0.72f};

}  // namespace

Result<AnalysisResult> SparkJoinAnalyzer::analyze(const AnalysisContext& context) const {
  const CustomNodeIndex& markers = custom_node_index(context);
  const std::vector<const TransformNode*> joins = markers.nodes("spark_join");
  // Read once and passed to every join's skew judgment, so all join keys are judged against the
  // same measured value; it is absent when the profile gives none.
  const std::optional<std::uint64_t> cardinality = measured_key_cardinality(context);
  // Bundles both skew finding texts with the low-cardinality and downgrade thresholds from rules_,
  // so judge_key_skew can choose between them for each key.
  const KeySkewRule skew{.low = kLowCardinality,
                         .risky = kHighRiskKey,
                         .measured_confidence = 0.82f,
                         .low_below = rules_.low_cardinality_threshold,
                         .downgrade_from = rules_.high_cardinality_downgrade_threshold};
  AnalysisResult result = start_result(*this);
  result.confidence = 0.72f;
  // Counts every join marker, including broadcast joins and joins without a key expression.
  result.metrics.set("join_count", static_cast<double>(joins.size()));

  // Only the node returned by first is examined; if there is none, or its threshold_bytes is not a
  // signed value, no threshold metric or finding is produced.
  if (const TransformNode* config = markers.first("spark_broadcast_threshold_config")) {
    if (const std::optional<std::int64_t> threshold = config->properties.get_signed("threshold_bytes")) {
      result.metrics.set("broadcast_threshold_bytes", static_cast<double>(*threshold));
      // Negative means disabled; a value equal to the high-risk limit does not fire, because the
      // upper comparison is strict.
      if (*threshold < 0) {
        result.findings.push_back(make_finding(kThresholdDisabled, config->id));
      } else if (*threshold > rules_.broadcast_threshold_high_risk_bytes) {
        // The shift turns bytes into whole units of 1048576 for the title's slot, rounding down:
        // 104857600 >> 20 = 100, and 1572864 >> 20 = 1.
        result.findings.push_back(make_finding(kThresholdExcessive, config->id, *threshold >> 20));
      }
    }
  }

  // Each join pushes at most one finding, either the explicit-broadcast one or the optional skew
  // one, so this single reservation covers the whole loop.
  result.findings.reserve(result.findings.size() + joins.size());  // at most one per join
  for (const TransformNode* join : joins) {
    // get_flag yields an optional, so comparing with true treats a missing flag the same as false.
    if (join->properties.get_flag("is_broadcast") == true) {
      result.findings.push_back(make_finding(kExplicitBroadcast, join->id));
      continue;
    }
    const std::optional<std::string_view> key = join->properties.get_text("key_expr");
    // A non-broadcast join with no key expression gives nothing to judge and adds no finding.
    if (!key) continue;
    // An empty result adds nothing; otherwise its finding is moved into the result.
    if (auto f = judge_key_skew(skew, rules_.high_risk_patterns, *key, join->id, cardinality)) {
      result.findings.push_back(std::move(*f));
    }
  }

  // The counted template covers every finding, so the threshold findings and the informational
  // broadcast notices are included in the number.
  result.summary =
      count_summary(result, "Found {} join-related risk(s)", "No join strategy or skew risks detected");
  return result;
}

}  // namespace dadeduzevov
