// Small graphs for tests: nodes by id and type, chained in the order given,
// as every parser chains its nodes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov::testing {

// A node named after its id unless a name is given.
inline TransformNode make_node(std::string id, TransformType type = transform::Flatten{},
                               std::string name = {}) {
  TransformNode n;
  n.name = name.empty() ? id : std::move(name);
  n.id = std::move(id);
  n.node_type = std::move(type);
  return n;
}

inline PipelineIR chained_graph(std::vector<TransformNode> nodes) {
  PipelineIR ir = PipelineIR::create("test");
  ir.nodes = std::move(nodes);
  chain_edges(ir);
  return ir;
}

}  // namespace dadeduzevov::testing
