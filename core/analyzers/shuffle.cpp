#include "core/analyzers/shuffle.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "core/analyzers/finding_text.h"
#include "core/analyzers/graph_facts.h"
#include "core/analyzers/selections.h"

namespace dadeduzevov {
namespace {

// Output contract. A stage row's id and title take the stage number, its
// description the node's name.
constexpr FindingText kGroupByKeyStage{
    .id = "SHUFFLE_GROUPBYKEY_{}",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Stage {}: GroupByKey shuffle operation",
    .description = "Transform '{}' uses GroupByKey, which triggers a full shuffle. This is expensive and "
                   "should be used carefully.",
    .recommendation = "Consider using CombinePerKey instead if you're computing an associative, "
                      "commutative operation (sum, count, max, etc.)",
    .impact = Impact{1.8, 300.0, std::nullopt},
    .confidence = 0.85f};

constexpr FindingText kCoGroupByKeyStage{
    .id = "SHUFFLE_COGROUPBYKEY_{}",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "Stage {}: CoGroupByKey (join) shuffle operation",
    .description = "Transform '{}' uses CoGroupByKey for a join operation. This requires full shuffle of "
                   "both inputs.",
    .recommendation = "Consider pre-aggregating the larger input before the join to reduce shuffle volume.",
    .impact = Impact{2.5, 800.0, std::nullopt},
    .confidence = 0.88f};

constexpr FindingText kCombinePerKeyStage{
    .id = "SHUFFLE_COMBINEPERKEY_{}",
    .severity = RiskSeverity::Low,
    .type = FindingType::PerformanceRisk,
    .title = "Stage {}: CombinePerKey operation (optimized)",
    .description = "Transform '{}' uses CombinePerKey, which is more efficient than GroupByKey for "
                   "associative operations.",
    .recommendation = std::nullopt,
    .impact = std::nullopt,
    .confidence = 0.9f};

// The title takes the number of list entries (two per pair).
constexpr FindingText kConsecutive{
    .id = "SHUFFLE_CONSECUTIVE",
    .severity = RiskSeverity::High,
    .type = FindingType::CostRisk,
    .title = "Multiple consecutive shuffle operations detected ({} stages)",
    .description = "Multiple shuffles in sequence dramatically increase cost and latency.",
    .recommendation = "Consider reorganizing the pipeline to minimize reshuffles. If possible, push "
                      "aggregations before joins.",
    .impact = Impact{3.5, 1200.0, std::nullopt},
    .confidence = 0.8f};

// The stage row of a shuffle node; nullptr for any other node.
const FindingText* stage_text(const TransformType& type) {
  if (std::holds_alternative<transform::GroupByKey>(type)) return &kGroupByKeyStage;
  if (std::holds_alternative<transform::CoGroupByKey>(type)) return &kCoGroupByKeyStage;
  if (std::holds_alternative<transform::CombinePerKey>(type)) return &kCombinePerKeyStage;
  return nullptr;
}

bool is_shuffle(const TransformNode& node) { return is_shuffle_operation(node.node_type); }

using Vertex = GraphIndex::Vertex;

// The shuffle nodes bearing each vertex, in node order, grouped by vertex.
struct ShufflesByVertex {
  std::vector<std::size_t> begin;  // vertex_count() + 1 offsets into `nodes`
  std::vector<std::size_t> nodes;  // node positions

  ShufflesByVertex(const GraphFacts& facts, const GraphIndex& index) : begin(index.vertex_count() + 1, 0) {
    for (std::size_t i = 0; i < facts.node_count(); ++i) {
      if (facts.kind(i).is_shuffle()) ++begin[index.vertex_of_node(i) + 1];
    }
    for (std::size_t v = 0; v < index.vertex_count(); ++v) begin[v + 1] += begin[v];
    nodes.resize(begin.back());
    std::vector<std::size_t> fill(begin.begin(), begin.end() - 1);
    for (std::size_t i = 0; i < facts.node_count(); ++i) {
      if (facts.kind(i).is_shuffle()) nodes[fill[index.vertex_of_node(i)]++] = i;
    }
  }

  std::size_t count(Vertex v) const { return begin[v + 1] - begin[v]; }

  // How many shuffle nodes `get_downstream_nodes` of v's id returns.
  std::uint64_t downstream_count(const GraphIndex& index, Vertex v) const {
    std::uint64_t total = 0;
    for (const Vertex w : index.successors(v)) total += count(w);
    return total;
  }

  // Those nodes, in node order.
  std::vector<std::size_t> downstream(const GraphIndex& index, Vertex v) const {
    std::vector<std::size_t> out;
    for (const Vertex w : index.successors(v)) {
      out.insert(out.end(), nodes.begin() + static_cast<std::ptrdiff_t>(begin[w]),
                 nodes.begin() + static_cast<std::ptrdiff_t>(begin[w + 1]));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

Result<std::vector<const TransformNode*>> consecutive_shuffles(const PipelineIR& ir, const GraphFacts& facts,
                                                               const GraphIndex& index,
                                                               std::span<const TransformNode* const> shuffles,
                                                               std::size_t limit) {
  std::vector<const TransformNode*> list;
  if (shuffles.empty()) return list;
  const ShufflesByVertex by_vertex(facts, index);
  const auto vertex_of = [&](const TransformNode* node) {
    return index.vertex_of_node(static_cast<std::size_t>(node - ir.nodes.data()));
  };
  // Sized first: the pairs of one shuffle depend only on its id.
  std::vector<std::uint64_t> pairs_of(index.vertex_count(), std::numeric_limits<std::uint64_t>::max());
  std::uint64_t pairs = 0;
  for (const TransformNode* s : shuffles) {
    const Vertex v = vertex_of(s);
    if (pairs_of[v] == std::numeric_limits<std::uint64_t>::max()) {
      pairs_of[v] = by_vertex.downstream_count(index, v);
    }
    pairs += pairs_of[v];
  }
  if (pairs > limit / 2) {
    return Error{fmt::format(
        "consecutive shuffle operations would list {} node entries, more than the limit of {}",
        2 * pairs, limit)};
  }

  // Each id's downstream shuffles are gathered once, however many nodes bear it.
  std::vector<std::vector<std::size_t>> downstream_of(index.vertex_count());
  std::vector<std::size_t> entries;
  entries.reserve(2 * pairs);
  for (const TransformNode* s : shuffles) {
    const Vertex v = vertex_of(s);
    if (pairs_of[v] == 0) continue;
    if (downstream_of[v].empty()) downstream_of[v] = by_vertex.downstream(index, v);
    const auto own = static_cast<std::size_t>(s - ir.nodes.data());
    for (const std::size_t d : downstream_of[v]) {
      entries.push_back(own);
      entries.push_back(d);
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [&](std::size_t a, std::size_t b) {
    return index.edges_into(index.vertex_of_node(a)) < index.edges_into(index.vertex_of_node(b));
  });
  list.reserve(entries.size());
  for (const std::size_t i : entries) list.push_back(&ir.nodes[i]);
  return list;
}

}  // namespace

std::vector<const TransformNode*> ShuffleAnalyzer::find_shuffle_operations(const PipelineIR& ir) {
  return select_nodes(ir, is_shuffle);
}

Result<std::vector<const TransformNode*>> ShuffleAnalyzer::find_consecutive_shuffles(
    const PipelineIR& ir, std::span<const TransformNode* const> shuffles, std::size_t limit) {
  if (shuffles.empty()) return std::vector<const TransformNode*>{};
  return consecutive_shuffles(ir, GraphFacts(ir), GraphIndex(ir), shuffles, limit);
}

Result<AnalysisResult> ShuffleAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const GraphFacts& facts = graph_facts(context);
  const std::vector<const TransformNode*> shuffles = facts.select(ir, &NodeKind::is_shuffle);
  const std::size_t n = shuffles.size();
  AnalysisResult result = make_result(*this);
  result.metrics.set("shuffle_operation_count", static_cast<double>(n));
  if (n == 0) {
    result.summary = "No shuffle operations detected";
    result.confidence = 0.95f;
    return result;
  }
  Result<std::vector<const TransformNode*>> consecutive =
      consecutive_shuffles(ir, facts, graph_index(context), shuffles, kConsecutiveShuffleLimit);
  if (!consecutive.ok()) return std::move(consecutive).error();

  result.findings.reserve(n + 1);  // one per shuffle, and the consecutive run
  std::size_t stage = 0;
  for (const TransformNode* node : shuffles) {
    const FindingText& text = *stage_text(node->node_type);
    ++stage;
    Finding f = make_finding(text, node->id);
    f.id = format_text(text.id, stage);
    f.title = format_text(text.title, stage);
    f.description = format_text(text.description, node->name);
    result.findings.push_back(std::move(f));
  }
  const std::vector<const TransformNode*>& list = consecutive.value();
  if (list.size() >= 2) {
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const TransformNode* node : list) ids.push_back(node->id);
    Finding f = make_finding(kConsecutive, std::move(ids));
    f.title = format_text(kConsecutive.title, list.size());
    result.findings.push_back(std::move(f));
  }

  result.summary = fmt::format("Detected {} shuffle operation(s) across {} stage(s)", n, n);
  result.confidence = 0.85f;
  return result;
}

}  // namespace dadeduzevov
