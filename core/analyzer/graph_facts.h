// What the Beam analyzers ask of every node, worked out once per analysis and
// kept in the AnalysisContext for every analyzer after the first: one byte per
// node for its type and ParDo flags, the tallies of NodeCounts, whether a
// source streams, and the GraphIndex (built only when an analyzer first asks
// for it). A pass that selects nodes reads those bytes, under half a megabyte
// even for a million-line text, and touches only the nodes it keeps, instead
// of reading every node (160 bytes each) once per analyzer.
//
//   const GraphFacts& facts = graph_facts(context);
//   for (const std::size_t i : facts.positions(&NodeKind::is<transform::Sink>)) ...
//   if (facts.counts().shuffles > 5) ...
//
// The graph must not change once an analyzer has read it through a context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/analyzer/context.h"
#include "core/analyzer/node_counts.h"
#include "core/analyzer/selections.h"
#include "core/ir/graph_index.h"
#include "core/ir/pipeline.h"

namespace dadeduzevov {

// The position of T among the alternatives of TransformType.
template <class T, class Variant = TransformType>
struct AlternativeIndex;
template <class T, class... Ts>
struct AlternativeIndex<T, std::variant<Ts...>> {
  static constexpr std::uint8_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    std::uint8_t i = 0;
    while (!same[i]) ++i;
    return i;
  }();
};

// A node's type and, for a ParDo, its three flags, in one byte.
class NodeKind {
 public:
  NodeKind() = default;
  explicit NodeKind(const TransformType& type) noexcept;

  template <class T>
  bool is() const noexcept {
    return (bits_ & kTypeMask) == AlternativeIndex<T>::value;
  }
  bool is_stateful() const noexcept { return (bits_ & kStateful) != 0; }
  bool has_side_inputs() const noexcept { return (bits_ & kSideInputs) != 0; }
  bool has_side_outputs() const noexcept { return (bits_ & kSideOutputs) != 0; }
  // GroupByKey, CoGroupByKey or CombinePerKey.
  bool is_shuffle() const noexcept {
    return is<transform::GroupByKey>() || is<transform::CoGroupByKey>() || is<transform::CombinePerKey>();
  }

 private:
  static_assert(std::variant_size_v<TransformType> <= 16, "the type must fit in four bits");
  static constexpr std::uint8_t kTypeMask = 0x0f;
  static constexpr std::uint8_t kStateful = 0x10;
  static constexpr std::uint8_t kSideInputs = 0x20;
  static constexpr std::uint8_t kSideOutputs = 0x40;

  std::uint8_t bits_ = 0;
};

class GraphFacts {
 public:
  explicit GraphFacts(const PipelineIR& ir);

  std::size_t node_count() const noexcept { return kinds_.size(); }
  NodeKind kind(std::size_t node) const noexcept { return kinds_[node]; }
  const NodeCounts& counts() const noexcept { return counts_; }
  // Whether any node is a streaming source (is_streaming_source).
  bool streaming() const noexcept { return streaming_; }

  // The positions of the nodes whose kind `keep` accepts, in node order.
  template <class Pred>
  std::vector<std::size_t> positions(Pred keep) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      if (std::invoke(keep, kinds_[i])) out.push_back(i);
    }
    return out;
  }

  // The nodes themselves, as `select_nodes` would give them.
  template <class Pred>
  std::vector<const TransformNode*> select(const PipelineIR& ir, Pred keep) const {
    std::vector<const TransformNode*> out;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      if (std::invoke(keep, kinds_[i])) out.push_back(&ir.nodes[i]);
    }
    return out;
  }

 private:
  std::vector<NodeKind> kinds_;
  NodeCounts counts_;
  bool streaming_ = false;
};

// The Custom nodes of a graph grouped by type string, each group in node
// order, from one pass: the Flink and Spark analyzers ask for several marker
// types each, and each question would otherwise be a pass over every node.
class CustomNodeIndex {
 public:
  explicit CustomNodeIndex(const PipelineIR& ir);

  // What custom_nodes and first_custom_node give for the same graph.
  std::vector<const TransformNode*> nodes(std::string_view type_string) const;
  const TransformNode* first(std::string_view type_string) const;

 private:
  std::unordered_map<std::string_view, std::vector<const TransformNode*>> groups_;
};

// The facts of the context's graph, its index and its Custom nodes: each
// worked out on the first call for a context and kept in it.
const GraphFacts& graph_facts(const AnalysisContext& context);
const GraphIndex& graph_index(const AnalysisContext& context);
const CustomNodeIndex& custom_node_index(const AnalysisContext& context);

}  // namespace dadeduzevov
