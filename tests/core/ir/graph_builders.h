// Small graphs for tests: nodes by id and type, chained in the order given,
// as every parser chains its nodes. A node's texts are literals, or kept by
// the graph the test builds (PipelineIR::keep), exactly as in a parsed graph:
//
//   PipelineIR ir = chained_graph({make_node("node_a", transform::GroupByKey{})});
//   ir.nodes.push_back(make_node(ir.keep(fmt::format("node_{}", i))));
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov::test_support {

// Copies of the texts of a list, to compare with expected values.
inline std::vector<std::string> texts(TextList list) { return {list.begin(), list.end()}; }

// A node named after its id unless a name is given.
inline TransformNode make_node(KeptText id, TransformType type = transform::Flatten{}, KeptText name = {}) {
  TransformNode n;
  n.name = name.empty() ? id : name;
  n.id = id;
  n.node_type = std::move(type);
  return n;
}

inline PipelineIR chained_graph(std::vector<TransformNode> nodes) {
  PipelineIR ir = PipelineIR::create("test");
  ir.nodes = std::move(nodes);
  chain_edges(ir);
  return ir;
}

}  // namespace dadeduzevov::test_support
