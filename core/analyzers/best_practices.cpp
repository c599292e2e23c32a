/*
 * Checks one pipeline against five rules and builds each finding from a fixed FindingText, filling
 * counts into its title or description. The counts and node kinds come from the GraphFacts that
 * graph_facts returns for the context. The redundancy scan also reads each ParDo's payload from
 * the IR at the same index. Findings are appended in rule order, then five metrics and a summary
 * with the number of findings are set.
 */
#include "core/analyzers/best_practices.h"

#include <variant>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

// Output contract, in rule order; a {} is filled with a count where the
// finding is made.
constexpr FindingText kPreferCombine{
    .id = "BESTPRAC_PREFER_COMBINEPERKEY",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Use CombinePerKey instead of GroupByKey",
    .description =
        "Found {} GroupByKey operations vs {} CombinePerKey. For associative, "
        "commutative operations (sum, count, max, min), CombinePerKey is 20-30% faster "
        "and parallelizable.",
    .recommendation =
        "Analyze GroupByKey operations. Replace with CombinePerKey where applicable: "
        "beam.CombinePerKey(SumFn()) instead of GroupByKey().CombineValues(sum)",
    .impact = Impact{0.75, -300.0, std::nullopt},
    .confidence = 0.85f};

// The count filled into the title is the length of the id list, so a node listed twice is counted
// twice.
constexpr FindingText kRedundant{.id = "BESTPRAC_REDUNDANT_TRANSFORMS",
                                 .severity = RiskSeverity::Low,
                                 .type = FindingType::PerformanceRisk,
                                 .title = "Found {} redundant transform(s)",
                                 .description = "Some ParDo operations appear to be no-ops or redundant.",
                                 .recommendation = "Review and remove unnecessary transforms.",
                                 .impact = Impact{0.95, -50.0, std::nullopt},
                                 .confidence = 0.7f};

constexpr FindingText kSideInputs{
    .id = "BESTPRAC_SIDE_INPUT_SIZE",
    .severity = RiskSeverity::Low,
    .type = FindingType::PerformanceRisk,
    .title = "Found {} side input(s)",
    .description =
        "Side inputs are broadcast to all workers. Large objects increase network "
        "overhead.",
    .recommendation =
        "If side inputs >100MB, consider using BigTable, BigQuery, or external lookup "
        "instead of broadcasting.",
    .impact = Impact{1.1, 100.0, std::nullopt},
    .confidence = 0.65f};

// Three shuffles already fire here, while CostAnalyzer needs more than three.
constexpr std::size_t kExcessiveShuffles = 3;  // this many fires
constexpr FindingText kReshuffling{
    .id = "BESTPRAC_EXCESSIVE_RESHUFFLING",
    .severity = RiskSeverity::High,
    .type = FindingType::CostRisk,
    .title = "Excessive reshuffling ({} shuffle operations)",
    .description =
        "Multiple shuffles dramatically increase cost. Each shuffle writes data to "
        "shuffle storage.",
    .recommendation =
        "Reorganize pipeline to minimize shuffles. Group related aggregations "
        "together. Use pre-aggregation before joins.",
    .impact = Impact{2.5, 1500.0, std::nullopt},
    .confidence = 0.8f};

constexpr FindingText kStreamingEngine{
    .id = "BESTPRAC_STREAMING_ENGINE",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Streaming Engine not enabled",
    .description =
        "Streaming Engine offloads state/shuffle to managed backend, improving "
        "performance and reducing worker memory pressure.",
    .recommendation = "Enable Streaming Engine in Dataflow job options for all streaming pipelines.",
    .impact = Impact{0.7, -200.0, std::nullopt},
    .confidence = 0.9f};

// Only the count is filled in; the savings range is fixed text and appears even when the count is
// 0.
constexpr std::string_view kSummary =
    "Found {} best practice violation(s). Potential savings: $500-$2,000/month";

std::vector<std::string> redundant_transforms(const PipelineIR& ir, const GraphFacts& facts) {
  LowerCaseSearch search;
  std::vector<std::string> ids;
  const transform::ParDo* previous = nullptr;  // the node just before, if a ParDo
  // Node indices in facts are taken to match ir.nodes, because the payload at index i is read from
  // the IR.
  for (std::size_t i = 0; i < facts.node_count(); ++i) {
    if (!facts.kind(i).is<transform::ParDo>()) {
      // Any non-ParDo node breaks the chain: ParDo(Parse), ParDo(Parse) lists the second node, but
      // ParDo(Parse), GroupByKey, ParDo(Parse) lists neither.
      previous = nullptr;
      continue;
    }
    const TransformNode& node = ir.nodes[i];
    // This std::get cannot fail as long as the kind at i agrees with the node's variant, which the
    // check just above tests.
    const auto& pardo = std::get<transform::ParDo>(node.node_type);
    if (search.contains_any(pardo.dofn_name, {"identity", "passthrough", "noop"})) ids.emplace_back(node.id);
    // The two tests are independent. Three ParDos all named "noop" list the first once and the
    // second and third twice each, giving five ids.
    if (previous != nullptr && previous->dofn_name == pardo.dofn_name) ids.emplace_back(node.id);
    // This points into ir.nodes, which is const and unchanged for the whole scan.
    previous = &pardo;
  }
  return ids;
}

}  // namespace

std::vector<std::string> BestPracticesAnalyzer::find_redundant_transforms(const PipelineIR& ir) {
  // Builds its own GraphFacts for callers that have a pipeline but no analysis context.
  return redundant_transforms(ir, GraphFacts(ir));
}

Result<AnalysisResult> BestPracticesAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const GraphFacts& facts = graph_facts(context);
  const NodeCounts& counts = facts.counts();
  AnalysisResult result = start_result(*this);

  // The test is strict, so equal counts, including 0 and 0, make no finding. The affected nodes
  // are the GroupByKey ids.
  if (counts.group_by_keys > counts.combine_per_keys) {
    Finding f = make_finding(kPreferCombine, ids_of(facts.select(ir, &NodeKind::is<transform::GroupByKey>)));
    f.description = format_text(kPreferCombine.description, counts.group_by_keys, counts.combine_per_keys);
    result.findings.push_back(std::move(f));
  }
  std::vector<std::string> redundant = redundant_transforms(ir, facts);
  if (!redundant.empty()) {
    Finding f = make_finding(kRedundant);
    f.title = format_text(kRedundant.title, redundant.size());
    f.affected_nodes = std::move(redundant);
    result.findings.push_back(std::move(f));
  }
  // The number filled in is the count of ParDos that have side inputs, not the number of side
  // inputs themselves.
  if (counts.side_input_pardos > 0) {
    Finding f = make_finding(kSideInputs);
    f.title = format_text(kSideInputs.title, counts.side_input_pardos);
    result.findings.push_back(std::move(f));
  }
  // Every shuffle node is listed as affected, whatever kind of shuffle it is.
  if (counts.shuffles >= kExcessiveShuffles) {
    Finding f = make_finding(kReshuffling, ids_of(facts.select(ir, &NodeKind::is_shuffle)));
    f.title = format_text(kReshuffling.title, counts.shuffles);
    result.findings.push_back(std::move(f));
  }
  // Without deployment settings (no parser fills them) this rule stays silent.
  const std::optional<DeploymentConfig>& deployment = ir.metadata.deployment_config;
  // Fires only when settings exist and the flag is false. DeploymentAnalyzer flags the same
  // setting as well.
  if (deployment && !deployment->enable_streaming_engine) {
    result.findings.push_back(make_finding(kStreamingEngine));
  }

  // This is read after all five rules, so it ranges from 0 to 5.
  const auto violations = static_cast<std::uint32_t>(result.findings.size());
  // Five literal names stay within the inline capacity, so these metrics stay in place.
  result.metrics.set("groupbykey_count", static_cast<double>(counts.group_by_keys));
  result.metrics.set("combineperkey_count", static_cast<double>(counts.combine_per_keys));
  result.metrics.set("side_input_count", static_cast<double>(counts.side_input_pardos));
  result.metrics.set("shuffle_operation_count", static_cast<double>(counts.shuffles));
  result.metrics.set("rule_violations", static_cast<double>(violations));
  result.summary = fill_in(kSummary, violations);
  result.confidence = 0.8f;
  return result;
}

}  // namespace dadeduzevov
