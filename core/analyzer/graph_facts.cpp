/*
 * Works out per-node facts once and keeps them on the analysis context. GraphFacts packs each
 * node's variant index and ParDo flags into one NodeKind byte and tallies NodeCounts in the same
 * pass. CustomNodeIndex groups Custom nodes by type string. graph_facts, graph_index and
 * custom_node_index each build their piece on first request into the one AnalysisCache that
 * cache_of attaches to the context, then return that same object on later calls.
 */
#include "core/analyzer/graph_facts.h"

#include <memory>
#include <optional>

namespace dadeduzevov {

// Each member stays empty until its accessor is first called, so an analysis pays only for what
// its analyzers ask.
struct AnalysisCache {
  std::optional<GraphFacts> facts;
  std::optional<GraphIndex> index;
  std::optional<CustomNodeIndex> custom;
};

// The low four bits hold the variant index, which the header's static_assert keeps below 16. The
// flag bits are set only for a ParDo, so other kinds never report flags.
NodeKind::NodeKind(const TransformType& type) noexcept : bits_(static_cast<std::uint8_t>(type.index())) {
  if (const auto* pardo = std::get_if<transform::ParDo>(&type)) {
    if (pardo->is_stateful) bits_ |= kStateful;
    if (pardo->has_side_inputs) bits_ |= kSideInputs;
    if (pardo->has_side_outputs) bits_ |= kSideOutputs;
  }
}

GraphFacts::GraphFacts(const PipelineIR& ir) {
  kinds_.reserve(ir.nodes.size());
  for (const TransformNode& node : ir.nodes) {
    const NodeKind kind(node.node_type);
    kinds_.push_back(kind);
    // Each bool adds 0 or 1, so the tallies need no branches.
    counts_.shuffles += kind.is_shuffle();
    counts_.group_by_keys += kind.is<transform::GroupByKey>();
    counts_.combine_per_keys += kind.is<transform::CombinePerKey>();
    counts_.windowings += kind.is<transform::Windowing>();
    counts_.stateful_pardos += kind.is_stateful();
    counts_.side_input_pardos += kind.has_side_inputs();
    counts_.side_output_pardos += kind.has_side_outputs();
    // Once a streaming source is seen, || skips is_streaming_source for the remaining nodes.
    streaming_ = streaming_ || is_streaming_source(node.node_type);
  }
}

CustomNodeIndex::CustomNodeIndex(const PipelineIR& ir) {
  for (const TransformNode& node : ir.nodes) {
    if (const auto* custom = std::get_if<transform::Custom>(&node.node_type)) {
      // The key views the node's own type string and the value points at the node, so the index is
      // valid only while the pipeline lives unchanged.
      groups_[custom->type].push_back(&node);
    }
  }
}

std::vector<const TransformNode*> CustomNodeIndex::nodes(std::string_view type_string) const {
  const auto it = groups_.find(type_string);
  // Returns a copy of the group, or an empty vector for an unknown type.
  return it == groups_.end() ? std::vector<const TransformNode*>{} : it->second;
}

const TransformNode* CustomNodeIndex::first(std::string_view type_string) const {
  const auto it = groups_.find(type_string);
  // A group exists only after its first push_back, so front() always has an element here.
  return it == groups_.end() ? nullptr : it->second.front();
}

AnalysisCache& cache_of(const AnalysisContext& context) {
  if (!context.cache_) context.cache_ = std::make_shared<AnalysisCache>();
  return *context.cache_;
}

const GraphFacts& graph_facts(const AnalysisContext& context) {
  AnalysisCache& cache = cache_of(context);
  // Built from the pipeline at first call; a pipeline changed later still gets these old facts.
  if (!cache.facts) cache.facts.emplace(context.pipeline);
  return *cache.facts;
}

const GraphIndex& graph_index(const AnalysisContext& context) {
  AnalysisCache& cache = cache_of(context);
  if (!cache.index) cache.index.emplace(context.pipeline);
  return *cache.index;
}

const CustomNodeIndex& custom_node_index(const AnalysisContext& context) {
  AnalysisCache& cache = cache_of(context);
  if (!cache.custom) cache.custom.emplace(context.pipeline);
  return *cache.custom;
}

}  // namespace dadeduzevov
