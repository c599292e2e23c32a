/*
 * Implements the node-kind tests. The shuffle and stateful tests delegate to NodeKind, so they
 * match the analyzers' graph-wide counts. The streaming test looks for substrings in a Source
 * node's source_type.
 */
#include "core/analyzer/selections.h"

#include <string_view>
#include <variant>

#include "core/analyzer/graph_facts.h"

namespace dadeduzevov {

bool is_shuffle_operation(const TransformType& type) noexcept { return NodeKind(type).is_shuffle(); }

bool is_stateful_operation(const TransformType& type) noexcept { return NodeKind(type).is_stateful(); }

bool is_streaming_source(const TransformType& type) noexcept {
  const auto* source = std::get_if<transform::Source>(&type);
  if (source == nullptr) return false;
  const std::string_view kind = source->source_type;
  return kind.find("pubsub") != std::string_view::npos || kind.find("kafka") != std::string_view::npos;
}

}  // namespace dadeduzevov
