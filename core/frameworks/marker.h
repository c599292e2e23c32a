// Marker nodes: the Flink and Spark parsers record facts of the text as
// nodes with a kind-based identifier, properties, no inputs and at most one output.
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
  std::string_view output = {};  // the one output label, or none when empty
};

inline void append_node(PipelineIR& ir, MarkerNode m) {
  TransformNode& node = ir.nodes.emplace_back();
  node.id = ir.keep(m.id);
  node.name = ir.keep(m.name);
  node.node_type = std::move(m.type);
  if (!m.output.empty()) node.outputs = ir.keep_list({m.output});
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
