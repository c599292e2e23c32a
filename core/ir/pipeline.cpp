/*
 * Builds and queries the PipelineIR graph. create stamps a fresh random id, texts makes on demand
 * the shared arena that keep and its kin fill, and every query walks the nodes in node order
 * through select_nodes. The id helpers write node identifiers into a string, and chain_edges
 * rewrites the edges as the chain of the nodes, the step a parser takes last.
 */
#include "core/ir/pipeline.h"

#include <unordered_set>

#include "core/support/memory.h"
#include "core/support/unicode.h"
#include "core/support/uuid.h"

namespace dadeduzevov {

PipelineIR PipelineIR::create(std::string name) {
  PipelineIR ir;
  ir.id = new_uuid_v4();
  ir.name = std::move(name);
  return ir;
}

TextArena& PipelineIR::texts() {
  // Made on the first keep, so a graph that keeps nothing holds no arena, and copies taken before
  // then each make their own.
  if (!texts_) texts_ = std::make_shared<TextArena>();
  return *texts_;
}

std::vector<const TransformNode*> PipelineIR::get_source_nodes() const {
  return nodes_of_type<transform::Source>(*this);
}

std::vector<const TransformNode*> PipelineIR::get_sink_nodes() const {
  return nodes_of_type<transform::Sink>(*this);
}

std::vector<const TransformNode*> PipelineIR::get_downstream_nodes(std::string_view node_id) const {
  // A set, so a target named by several edges is returned once, in node order rather than edge
  // order.
  std::unordered_set<std::string_view> targets;
  for (const Edge& edge : edges) {
    if (edge.from == node_id) targets.insert(edge.to);
  }
  if (targets.empty()) return {};
  return select_nodes(*this, [&](const TransformNode& n) { return targets.count(n.id) != 0; });
}

void append_node_id(std::string_view base, std::string& out) {
  constexpr std::string_view kPrefix = "node_";
  out += kPrefix;
  // Spaces are replaced only from here on, so text already in out before the call keeps its
  // spaces; "My Source" appends "node_my_source".
  const std::size_t start = out.size();
  append_lower(base, out);
  for (std::size_t i = start; i < out.size(); ++i) {
    if (out[i] == ' ') out[i] = '_';
  }
}

std::string make_node_id(std::string_view base) {
  std::string id;
  id.reserve(5 + base.size());  // exact unless lower-casing grows the text
  append_node_id(base, id);
  return id;
}

std::string make_node_id(std::string_view base, std::size_t counter) {
  std::string id = make_node_id(base);
  id += '_';
  id += std::to_string(counter);
  return id;
}

void chain_edges(PipelineIR& ir) {
  ir.edges.clear();
  // With fewer than two nodes there is no edge, and the edges stay cleared.
  if (ir.nodes.size() < 2) return;
  reserve_large(ir.edges, ir.nodes.size() - 1);
  for (std::size_t i = 0; i + 1 < ir.nodes.size(); ++i) {
    // The ends view the nodes' ids, which the graph already keeps.
    ir.edges.push_back(Edge{ir.nodes[i].id, ir.nodes[i + 1].id});
  }
}

std::string pcollection_label(std::size_t edge_index) { return "pcol_" + std::to_string(edge_index); }

std::vector<const TransformNode*> custom_nodes(const PipelineIR& ir, std::string_view type_string) {
  return select_nodes(ir, [&](const TransformNode& n) { return is_custom(n.node_type, type_string); });
}

const TransformNode* first_custom_node(const PipelineIR& ir, std::string_view type_string) {
  for (const TransformNode& node : ir.nodes) {
    if (is_custom(node.node_type, type_string)) return &node;
  }
  return nullptr;
}

}  // namespace dadeduzevov
