// Marker nodes: the Flink and Spark parsers record facts of the text as
// nodes with a kind-based identifier, properties and no inputs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov::frameworks {

struct MarkerNode {
  std::string id;
  std::string name;
  TransformType type;
  std::optional<std::size_t> line_number;  // absent for a fact of the whole text
  Properties properties;
  std::vector<std::string> outputs;
};

inline void append_node(PipelineIR& ir, MarkerNode m) {
  TransformNode& node = ir.nodes.emplace_back();
  node.id = std::move(m.id);
  node.name = std::move(m.name);
  node.node_type = std::move(m.type);
  node.outputs = std::move(m.outputs);
  node.line_number = m.line_number;
  node.properties = std::move(m.properties);
}

// Identifiers of one kind for many lines, the same as make_node_id(kind,
// counter) but lower-casing the kind once.
class IdMaker {
 public:
  explicit IdMaker(std::string_view kind) : prefix_(make_node_id(kind) + "_") {}
  std::string operator()(std::size_t counter) const { return prefix_ + std::to_string(counter); }

 private:
  std::string prefix_;
};

}  // namespace dadeduzevov::frameworks
