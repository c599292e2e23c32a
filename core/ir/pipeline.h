// The in-memory graph of one parsed pipeline. A parser creates it, appends
// nodes, chains them with edges as its last step, and from then on it is only
// read. Nodes refer to each other only through identifiers in `edges`, and
// Beam identifiers may repeat: a query by identifier concerns every node that
// bears it.
//
// The texts and properties of nodes and edges are views into the graph's
// TextArena, stored with `keep` and `keep_properties`, or of static storage;
// copies and moves of the graph share that arena, so the views stay valid as
// long as any of them lives. A node copied out of its graph views the
// graph's texts and must not outlive every copy of the graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/properties.h"
#include "core/ir/text_arena.h"
#include "core/ir/transform_type.h"

namespace dadeduzevov {

// Declared for deployment settings; no parser fills it, readers handle both cases.
struct DeploymentConfig {
  std::optional<std::uint64_t> min_workers;
  std::optional<std::uint64_t> max_workers;
  std::optional<std::string> worker_machine_type;
  std::optional<std::string> region;
  std::optional<std::string> autoscaling_algorithm;
  bool enable_streaming_engine = false;
};

struct PipelineMetadata {
  std::optional<DeploymentConfig> deployment_config;
  std::map<std::string, std::string> attributes;
};

struct TransformNode {
  KeptText id;
  KeptText name;
  TransformType node_type;
  TextList inputs;
  TextList outputs;
  TextList annotations;
  std::optional<std::size_t> line_number;  // 0-based source line; absent for whole-text facts
  Properties properties;
};

struct Edge {
  KeptText from;
  KeptText to;
  KeptText pcollection;  // "pcol_" + edge index
};

struct PipelineIR {
  std::string id;    // random version-4 UUID text
  std::string name;
  std::vector<TransformNode> nodes;
  std::vector<Edge> edges;
  PipelineMetadata metadata;

  // A fresh graph with a new random id and nothing else.
  static PipelineIR create(std::string name);

  std::vector<const TransformNode*> get_source_nodes() const;
  std::vector<const TransformNode*> get_sink_nodes() const;
  // Every node, in node order and at most once, whose id is the `to` of an
  // edge leaving `node_id`.
  std::vector<const TransformNode*> get_downstream_nodes(std::string_view node_id) const;

  // A copy of `text` (or of each text of a list) kept as long as the graph.
  std::string_view keep(std::string_view text) { return texts().store(text); }
  TextList keep_list(std::span<const std::string_view> list) { return texts().store_list(list); }
  TextList keep_list(std::initializer_list<std::string_view> list) { return texts().store_list(list); }
  // The members gathered in `built`, string values included, kept as long as the graph.
  Properties keep_properties(const PropertiesBuilder& built) { return built.keep_in(texts()); }

 private:
  TextArena& texts();

  std::shared_ptr<TextArena> texts_;
};

// "node_" + base lower-cased (full Unicode) with every U+0020 turned into '_'.
std::string make_node_id(std::string_view base);
// The same with "_" and a counter appended (Flink and Spark parsers).
std::string make_node_id(std::string_view base, std::size_t counter);
// Appends make_node_id(base) to `out`: a buffer reused from node to node
// builds each id without an allocation of its own.
void append_node_id(std::string_view base, std::string& out);

// Replaces the edges by the chain node 0 -> 1 -> ... in creation order.
void chain_edges(PipelineIR& ir);

// Nodes kept by `keep`, in node order.
template <class Pred>
std::vector<const TransformNode*> select_nodes(const PipelineIR& ir, Pred keep) {
  std::vector<const TransformNode*> out;
  for (const TransformNode& node : ir.nodes) {
    if (keep(node)) out.push_back(&node);
  }
  return out;
}

// Nodes whose type is the alternative T, in node order.
template <class T>
std::vector<const TransformNode*> nodes_of_type(const PipelineIR& ir) {
  return select_nodes(ir, [](const TransformNode& n) { return std::holds_alternative<T>(n.node_type); });
}

// Nodes whose type is Custom with exactly this type string, in node order.
std::vector<const TransformNode*> custom_nodes(const PipelineIR& ir, std::string_view type_string);
// The first such node, or nullptr (marker-node lookup).
const TransformNode* first_custom_node(const PipelineIR& ir, std::string_view type_string);

}  // namespace dadeduzevov
