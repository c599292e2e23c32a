/*
 * Measures the pipeline graph's shape through the shared graph index: cycles, depth, maximum
 * fan-in and fan-out. These are folded into one complexity score, and every measure is stored as a
 * metric, while the summary line repeats the counts, score and depth. Findings come only from a
 * cycle, a depth above 20, and ParDo nodes whose single successor also holds a ParDo. The depth
 * walk can stop at a budget, and the summary then says that the depth is a lower bound.
 */
#include "core/analyzers/graph.h"

#include <optional>
#include <utility>
#include <variant>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"

namespace dadeduzevov {
namespace {

// Output contract: every finding this analyzer can emit. A title holding {}
// is formatted where the finding is made.
constexpr FindingText kCycle{
    .id = "GRAPH_CYCLE",
    .severity = RiskSeverity::Critical,
    .type = FindingType::ConfigurationIssue,
    .title = "Pipeline DAG contains cycles",
    .description =
        "Beam pipelines must be directed acyclic graphs (DAGs). A cycle was detected in "
        "the pipeline topology.",
    .recommendation = "Review pipeline construction and remove circular dependencies.",
    .confidence = 0.95f};

// A depth of 21 is the first to fire; 20 passes.
constexpr std::size_t kMaxDepth = 20;  // deeper fires
constexpr FindingText kDepth{.id = "GRAPH_DEPTH_HIGH",
                             .severity = RiskSeverity::Medium,
                             .type = FindingType::PerformanceRisk,
                             .title = "Pipeline depth is very high ({})",
                             .description =
                                 "Deep pipelines have more stages and higher latency. Consider breaking into "
                                 "multiple jobs.",
                             .recommendation =
                                 "Consider splitting this pipeline into multiple independent jobs for better "
                                 "parallelism.",
                             .impact = Impact{1.5, std::nullopt, std::nullopt},
                             .confidence = 0.75f};

constexpr FindingText kFusion{
    .id = "GRAPH_FUSION_OPPORTUNITY",
    .severity = RiskSeverity::Low,
    .type = FindingType::PerformanceRisk,
    .title = "Found {} fusion opportunities",
    .description =
        "Multiple ParDo operations can potentially be fused into a single transform for "
        "better performance.",
    .recommendation = "Consider combining light-weight ParDo operations to reduce overhead.",
    .impact = Impact{0.85, std::nullopt, std::nullopt},
    .confidence = 0.7f};

constexpr std::string_view kSummary = "Pipeline has {} nodes, {} edges, complexity score {}, depth {}";
// Appended to the summary when the depth walks stopped at their budget, so
// that the depth is a lower bound.
constexpr std::string_view kDepthCut = " (depth walk stopped at its budget; the true depth may be larger)";

// Replaces the row's template title with the already formatted one and keeps every other field
// from the row.
Finding make_titled_finding(const FindingText& text, FindingString title) {
  Finding f = make_finding(text);
  f.title = std::move(title);
  return f;
}

}  // namespace

std::vector<std::string> GraphAnalyzer::find_fusion_candidates(const PipelineIR& ir,
                                                               const GraphIndex& index) {
  std::vector<std::string> names;
  // Without nodes or edges there is nothing to chain, so the list is empty.
  if (ir.nodes.empty() || ir.edges.empty()) return names;
  for (std::size_t i = 0; i < index.node_count(); ++i) {
    // Each ParDo node is checked on its own. In a chain A -> B -> C of ParDos, both A and B are
    // listed, while C, which has no outgoing edge, is not.
    if (!index.node_is_pardo(i)) continue;
    // With one edge leaving the id, the downstream nodes are those bearing its target.
    const GraphIndex::Vertex v = index.vertex_of_node(i);
    // A node whose vertex has two or more outgoing edges, or none, is never a candidate.
    if (index.edges_out_of(v) != 1) continue;
    const GraphIndex::Vertex next = index.last_target(v);
    // Node names, not ids, are collected, one entry per qualifying node, so duplicate names can
    // repeat.
    if (next != GraphIndex::kNone && index.has_pardo(next)) names.push_back(ir.nodes[i].name);
  }
  return names;
}

double GraphAnalyzer::complexity_score(std::size_t nodes, std::size_t edges, std::size_t depth,
                                       std::size_t fan_in, std::size_t fan_out) {
  // Dividing by nodes + 1 keeps an empty graph at 0 instead of dividing by zero. Example: 3 nodes,
  // 2 edges, depth 3, fan-in 1 and fan-out 1 give (3 + 2 + 4.5 + 0.5 + 0.5) / 4 * 100 = 262.5.
  const double n = static_cast<double>(nodes);
  return (n + static_cast<double>(edges) + 1.5 * static_cast<double>(depth) +
          0.5 * static_cast<double>(fan_in) + 0.5 * static_cast<double>(fan_out)) /
         (n + 1.0) * 100.0;
}

Result<AnalysisResult> GraphAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const GraphIndex& index = graph_index(context);
  const bool cyclic = has_cycle(index);
  const std::size_t n = ir.nodes.size();
  const std::size_t e = ir.edges.size();
  // measured.value may be cut short by the walk budget; measured.complete tells whether it is the
  // true depth.
  const Depth measured = calculate_depth(index);
  const std::size_t depth = measured.value;
  const std::size_t fan_in = calculate_max_fan_in(index);
  const std::size_t fan_out = calculate_max_fan_out(index);
  const double score = complexity_score(n, e, depth, fan_in, fan_out);

  AnalysisResult result = start_result(*this);
  result.metrics.set("pipeline_depth", static_cast<double>(depth));
  result.metrics.set("max_fan_in", static_cast<double>(fan_in));
  result.metrics.set("max_fan_out", static_cast<double>(fan_out));
  result.metrics.set("complexity_score", score);
  result.metrics.set("node_count", static_cast<double>(n));
  result.metrics.set("edge_count", static_cast<double>(e));

  if (cyclic) result.findings.push_back(make_finding(kCycle));
  // The threshold uses the measured depth as it stands, so a cut-short walk can miss a depth that
  // truly exceeds 20.
  if (depth > kMaxDepth) {
    result.findings.push_back(make_titled_finding(kDepth, format_text(kDepth.title, depth)));
  }
  std::vector<std::string> fusable = find_fusion_candidates(ir, index);
  if (!fusable.empty()) {
    // The title counts the candidate list, and the list itself becomes the affected nodes.
    Finding f = make_titled_finding(kFusion, format_text(kFusion.title, fusable.size()));
    f.affected_nodes = std::move(fusable);
    result.findings.push_back(std::move(f));
  }

  // The score is printed with one decimal, e.g. 262.5.
  result.summary = fill_in(kSummary, n, e, format_fixed(score, 1), depth);
  if (!measured.complete) result.summary += kDepthCut;
  result.confidence = 0.9f;
  return result;
}

}  // namespace dadeduzevov
