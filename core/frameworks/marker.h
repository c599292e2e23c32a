// Marker nodes: the Flink and Spark parsers record facts of the text as
// nodes with a kind-based identifier, properties, no inputs and at most one
// output. Every text and the properties of a marker node are literals or
// kept by its graph, so a node costs the graph no allocation of its own, and
// nodes of a kind share what they have in common.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/ir/pipeline.h"

namespace dadeduzevov::frameworks {

inline TransformNode marker_node(KeptText id, KeptText name, TransformType type,
                                 std::optional<std::size_t> line_number, Properties properties,
                                 TextList outputs = {}) {
  TransformNode node;
  node.id = id;
  node.name = name;
  node.node_type = std::move(type);
  node.outputs = outputs;
  node.line_number = line_number;
  node.properties = properties;
  return node;
}

// Identifiers of one kind for many lines, kept by the graph: the same as
// make_node_id(kind, counter), but lower-casing the kind once and building
// each in one reused buffer.
class IdMaker {
 public:
  explicit IdMaker(std::string_view kind) {
    append_node_id(kind, text_);
    text_ += '_';
    prefix_ = text_.size();
  }

  KeptText operator()(PipelineIR& ir, std::size_t counter) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof(digits), counter).ptr;
    text_.resize(prefix_);
    text_.append(digits, static_cast<std::size_t>(end - digits));
    return ir.keep(text_);
  }

 private:
  std::string text_;
  std::size_t prefix_ = 0;
};

// Properties that many nodes of a graph share (an operation's name, a flag):
// kept the first time a node needs them, then handed out again.
class SharedProperties {
 public:
  template <class Fill>
  Properties get(PipelineIR& ir, Fill fill) {
    if (!kept_) {
      PropertiesBuilder built;
      fill(built);
      kept_ = ir.keep_properties(built);
    }
    return *kept_;
  }

 private:
  std::optional<Properties> kept_;
};

// The identifier of the one node of a kind that a whole text gives.
inline KeptText single_id(PipelineIR& ir, std::string_view kind) { return ir.keep(make_node_id(kind, 0)); }

}  // namespace dadeduzevov::frameworks
