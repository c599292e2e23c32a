// Small graphs for tests: nodes by id and type, chained in the order given,
// as every parser chains its nodes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov::test_support {

// A copy of `text` kept for the whole test run, for nodes built outside a
// graph (a graph keeps its own nodes' texts).
inline KeptText kept(std::string_view text) {
  static std::mutex lock;
  static TextArena arena;
  const std::lock_guard<std::mutex> hold(lock);
  return arena.store(text);
}
inline OptionalText kept_optional(const std::optional<std::string>& text) {
  return text ? OptionalText(kept(*text)) : std::nullopt;
}
inline TextList kept_list(const std::vector<std::string>& texts) {
  static std::mutex lock;
  static TextArena arena;
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  const std::lock_guard<std::mutex> hold(lock);
  return arena.store_list(views);
}

// The members of `built`, kept for the whole test run like the texts above.
inline Properties kept_properties(const PropertiesBuilder& built) {
  static std::mutex lock;
  static TextArena arena;
  const std::lock_guard<std::mutex> hold(lock);
  return built.keep_in(arena);
}

// Copies of the texts of a list, to compare with expected values.
inline std::vector<std::string> texts(TextList list) { return {list.begin(), list.end()}; }

// A node named after its id unless a name is given.
inline TransformNode make_node(std::string id, TransformType type = transform::Flatten{},
                               std::string name = {}) {
  TransformNode n;
  n.name = kept(name.empty() ? id : name);
  n.id = kept(id);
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
