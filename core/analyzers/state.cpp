/*
 * Turns the stateful ParDo steps of a pipeline into reliability and scalability findings and, when
 * a data profile reports a state size, checks that size against the rules' threshold. The analysis
 * takes its node list from the shared graph facts and builds per-step findings from the fixed
 * texts defined here; rules_ is the only state of its own that it reads. An empty selection ends
 * early with a summary and no findings. Otherwise findings come in a fixed order: growth and
 * lifecycle pairs in node order, then high-cardinality ones, then at most one measured-size
 * finding.
 */
#include "core/analyzers/state.h"

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/analyzer/selections.h"
#include "core/support/format.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

// Output contract. The growth title takes the DoFn name; the critical title
// takes the measured size (no decimals) and the number of stateful steps, its
// description the size.
constexpr FindingText kUnboundedGrowth{
    .id = "STATE_UNBOUNDED_GROWTH",
    .severity = RiskSeverity::High,
    .type = FindingType::ReliabilityRisk,
    .title = "Stateful ParDo detected: '{}'",
    .description =
        "Stateful processing uses memory/disk. Without proper cleanup, state can grow "
        "unbounded and exhaust worker resources.",
    .recommendation =
        "Ensure state has explicit expiration logic:\n"
        "1. Set state TTL (e.g., 30 days)\n"
        "2. Implement timer-based cleanup\n"
        "3. Verify window expiration will clear state",
    .impact = Impact{std::nullopt, 1000.0, 100.0},
    .confidence = 0.85f};

constexpr FindingText kLifecycleCheck{
    .id = "STATE_LIFECYCLE_CHECK",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "State lifecycle validation required",
    .description = "Verify that state cleanup aligns with window expiration and allowed lateness.",
    .recommendation =
        "Review the state spec to confirm:\n"
        "- TimerSpec is used for cleanup\n"
        "- Window expiration (+ allowed lateness) > state TTL\n"
        "- Timers are actually fired (not dead code)",
    .impact = std::nullopt,
    .confidence = 0.75f};

// Fixed words, not the rules' keyword lists; tried in this order on the
// lower-cased DoFn name.
constexpr std::array<std::string_view, 3> kHighCardinalityWords = {"user", "customer", "session"};
constexpr FindingText kHighCardinality{
    .id = "STATE_HIGH_CARDINALITY",
    .severity = RiskSeverity::High,
    .type = FindingType::ScalabilityRisk,
    .title = "High-cardinality state detected",
    .description =
        "State is keyed by a high-cardinality dimension (users, customers, etc.). This may "
        "not scale to millions of keys.",
    .recommendation =
        "For millions of unique keys, consider:\n"
        "1. Sampling approach (process subset of data)\n"
        "2. Approximate algorithms (HyperLogLog for cardinality)\n"
        "3. Tiered storage (hot keys in memory, cold in Persistent Disk)",
    .impact = Impact{2.0, 2000.0, std::nullopt},
    .confidence = 0.7f};

// A fixed disk price per GB, not the cost rules' price.
constexpr double kStateCostPerGb = 0.04;
constexpr FindingText kMeasuredCritical{
    .id = "STATE_SIZE_MEASURED_CRITICAL",
    .severity = RiskSeverity::Critical,
    .type = FindingType::ScalabilityRisk,
    .title = "Measured state size ({}GB) is dangerously large for {} stateful operation(s)",
    .description =
        "The supplied data profile reports {}GB of state. At this size, missing TTL/cleanup "
        "logic or an unexpectedly long allowed-lateness window doesn't just add cost -- it "
        "risks checkpoint timeouts, slow restores, and worker disk pressure.",
    .recommendation =
        "Audit every stateful operation for an explicit TTL/timer-based cleanup path, and "
        "confirm allowed lateness isn't retaining state far longer than the business logic "
        "requires. Consider partitioning state across more workers if a single key's state "
        "is the dominant contributor.",
    .impact = std::nullopt,  // the cost delta scales with the measured size
    .confidence = 0.8f};

// Callers pass only ParDo nodes, because std::get throws std::bad_variant_access for any other
// alternative, so the selection in analyze must keep yielding ParDo nodes.
std::string_view dofn_name(const TransformNode& node) {
  return std::get<transform::ParDo>(node.node_type).dofn_name;
}

}  // namespace

// Works on the bare IR without an analysis context, testing each node's type directly instead of
// going through the cached graph facts that analyze uses.
std::vector<const TransformNode*> StateAnalyzer::find_stateful_operations(const PipelineIR& ir) {
  return select_nodes(ir, [](const TransformNode& node) { return is_stateful_operation(node.node_type); });
}

Result<AnalysisResult> StateAnalyzer::analyze(const AnalysisContext& context) const {
  const std::vector<const TransformNode*> stateful =
      graph_facts(context).select(context.pipeline, &NodeKind::is_stateful);
  const std::size_t n = stateful.size();
  AnalysisResult result = start_result(*this);
  result.metrics.set("stateful_operation_count", static_cast<double>(n));
  // With no stateful steps nothing below applies: the result carries the zero count metric, no
  // findings and a higher confidence than the full review.
  if (n == 0) {
    result.summary = "No stateful operations detected";
    result.confidence = 0.95f;
    return result;
  }

  result.findings.reserve(2 * n);  // two per stateful step, before the optional ones
  // Each step's growth finding is immediately followed by its lifecycle finding, so the findings
  // alternate node by node.
  for (const TransformNode* node : stateful) {
    Finding growth = make_finding(kUnboundedGrowth, node->id);
    growth.title = format_text(kUnboundedGrowth.title, dofn_name(*node));
    result.findings.push_back(std::move(growth));
    result.findings.push_back(make_finding(kLifecycleCheck, node->id));
  }
  // A second pass puts every high-cardinality finding after all the pairs. Each node gets one
  // finding however many words match, so a DoFn named UserSessionFn yields one.
  LowerCaseSearch search;
  for (const TransformNode* node : stateful) {
    if (search.contains_any(dofn_name(*node), kHighCardinalityWords)) {
      result.findings.push_back(make_finding(kHighCardinality, node->id));
    }
  }

  // The metric is recorded whenever the profile has a size, even below the threshold. A missing
  // profile and a profile without a size both skip this block.
  const std::optional<double> size =
      context.data_profile ? context.data_profile->estimated_state_size_gb : std::nullopt;
  if (size) {
    const double s = *size;
    result.metrics.set("data_profile_state_size_gb", s);
    // The comparison is strictly greater, so a size equal to the threshold raises nothing. One
    // finding covers all stateful steps, and its cost is the size times the flat price, so 500 GB
    // gives 500 times 0.04 = 20.
    if (s > rules_.large_measured_state_size_gb) {
      Finding f = make_finding(kMeasuredCritical, ids_of(stateful), format_fixed(s, 0), n);
      f.estimated_impact = Impact{std::nullopt, s * kStateCostPerGb, std::nullopt};
      result.findings.push_back(std::move(f));
    }
  }

  result.summary = fill_in("Found {} stateful operation(s); state management requires careful review", n);
  result.confidence = 0.8f;
  return result;
}

}  // namespace dadeduzevov
