// The in-memory graph of one parsed pipeline. A parser creates it, appends
// nodes, chains them with edges as its last step, and from then on it is only
// read. Nodes refer to each other only through identifiers in `edges`, and
// Beam identifiers may repeat: a query by identifier concerns every node that
// bears it.
//
// The texts and properties of nodes and edges are views into the graph's
// TextArena, stored with `keep` and `keep_properties`, or literals; their
// type (KeptText) admits nothing else. Copies and moves of the graph share
// that arena, so the views stay valid as long as any of them lives. A node
// copied out of its graph views the graph's texts and must not outlive every
// copy of the graph.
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
#include "core/support/lifetime_bound.h"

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

// A 0-based source line number, or none, in one word: the largest size_t
// stands for none, since no text in memory has that many lines. Reads like
// std::optional<std::size_t>, and converts to one.
class OptionalLine {
 public:
  constexpr OptionalLine() noexcept = default;
  constexpr OptionalLine(std::nullopt_t) noexcept {}
  constexpr OptionalLine(std::size_t line) noexcept : line_(line) {}
  constexpr OptionalLine(std::optional<std::size_t> line) noexcept : line_(line.value_or(kNone)) {}

  constexpr bool has_value() const noexcept { return line_ != kNone; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  constexpr std::size_t operator*() const noexcept { return line_; }
  constexpr std::size_t value_or(std::size_t none) const noexcept { return has_value() ? line_ : none; }
  constexpr operator std::optional<std::size_t>() const noexcept {
    return has_value() ? std::optional<std::size_t>(line_) : std::nullopt;
  }

  friend constexpr bool operator==(const OptionalLine&, const OptionalLine&) noexcept = default;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t line_ = kNone;
};

struct TransformNode {
  KeptText id;
  KeptText name;
  TransformType node_type;
  TextList inputs;
  TextList outputs;
  TextList annotations;
  OptionalLine line_number;  // absent for whole-text facts
  Properties properties;
};

// The collection on an edge is labelled "pcol_" + the edge's index: edges are
// always the chain of the nodes, so the label follows from where the edge
// stands and is not stored (see pcollection_label).
struct Edge {
  KeptText from;
  KeptText to;
};

// A large graph is written to fresh pages and walked by every analyzer, so
// each byte of a node or an edge costs page zeroing and cache misses on every
// pass: keep them this small.
static_assert(sizeof(TransformType) <= 88);
static_assert(sizeof(TransformNode) <= 160);
static_assert(sizeof(Edge) <= 32);

// "pcol_" + `edge_index`: the label of the collection on that edge of a graph.
std::string pcollection_label(std::size_t edge_index);

struct PipelineIR {
  std::string id;  // random version-4 UUID text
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

  // A copy of `text` (or of each text of a list) kept as long as the graph:
  // the one way, besides a literal, to give a node or an edge its texts.
  KeptText keep(std::string_view text) DADEDUZEVOV_LIFETIME_BOUND { return texts().store(text); }
  TextList keep_list(std::span<const std::string_view> list) DADEDUZEVOV_LIFETIME_BOUND {
    return texts().store_list(list);
  }
  TextList keep_list(std::initializer_list<std::string_view> list) DADEDUZEVOV_LIFETIME_BOUND {
    return texts().store_list(list);
  }
  // The members gathered in `built`, string values included, kept as long as the graph.
  Properties keep_properties(const PropertiesBuilder& built) DADEDUZEVOV_LIFETIME_BOUND {
    return built.keep_in(texts());
  }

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
