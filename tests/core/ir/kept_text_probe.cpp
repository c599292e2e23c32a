// Compiled, not run: tests/core/CMakeLists.txt compiles this file once as it
// is, which must succeed, and once per misuse below, selected by
// KEPT_TEXT_MISUSE, each of which must fail to compile. A graph's texts are
// literals or kept by the graph; nothing else reaches a node, an edge or a
// property.
#include <optional>
#include <string>
#include <string_view>

#include "core/ir/pipeline.h"

#ifndef KEPT_TEXT_MISUSE
#define KEPT_TEXT_MISUSE 0
#endif

namespace dadeduzevov {

PipelineIR probe(const std::string& from_text, const char* pointer) {
  PipelineIR ir = PipelineIR::create("probe");
  const std::string local = from_text + "_local";
  TransformNode& node = ir.nodes.emplace_back();

  // What is allowed: literals, and copies the graph keeps.
  node.id = "node_literal";
  node.name = ir.keep(local);
  node.node_type = transform::Source{"pubsub"};
  node.outputs = ir.keep_list({std::string_view(local)});
  node.node_type = transform::GroupByKey{ir.keep(local)};
  PropertiesBuilder built;
  built.set_text("key_expr", local);  // copied when kept
  node.properties = ir.keep_properties(built);
  ir.edges.push_back({node.id, ir.keep(pointer)});

#if KEPT_TEXT_MISUSE == 1
  node.id = std::string_view(local);  // a view of a string that dies first
#elif KEPT_TEXT_MISUSE == 2
  node.name = local;
#elif KEPT_TEXT_MISUSE == 3
  node.id = pointer;  // a pointer known only at run time
#elif KEPT_TEXT_MISUSE == 4
  node.node_type = transform::GroupByKey{OptionalText(std::string_view(local))};
#elif KEPT_TEXT_MISUSE == 5
  ir.edges.push_back({node.id, std::string_view(local)});
#elif KEPT_TEXT_MISUSE == 6
  built.set(ir.keep("key"), PropertyValue(std::string_view(local)));
#elif KEPT_TEXT_MISUSE == 7
  node.node_type = transform::ParDo{KeptText(local), false, false, false};
#elif KEPT_TEXT_MISUSE == 8
  // Lifetime-bound: the copy dies with the temporary graph (a compiler that
  // knows the attribute warns, and warnings are errors here).
  const KeptText gone = PipelineIR::create("temporary").keep(local);
  node.id = gone;
#endif
  return ir;
}

}  // namespace dadeduzevov
