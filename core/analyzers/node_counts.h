// Node tallies and text tests that several Beam analyzers share: the kinds
// of node they count are taken in one pass over the graph, and the keyword
// tests on lower-cased names lower-case into one reused buffer.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzers/selections.h"
#include "core/ir/pipeline.h"

namespace dadeduzevov {

struct NodeCounts {
  std::size_t shuffles = 0;
  std::size_t group_by_keys = 0;  // CoGroupByKey not included
  std::size_t combine_per_keys = 0;
  std::size_t stateful_pardos = 0;
  std::size_t side_input_pardos = 0;
  std::size_t windowings = 0;
};

NodeCounts count_nodes(const PipelineIR& ir);

// Copies of the ids of the nodes whose type `keep` accepts, in node order.
template <class Pred>
std::vector<std::string> node_ids(const PipelineIR& ir, std::size_t count, Pred keep) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (const TransformNode& node : ir.nodes) {
    if (keep(node.node_type)) ids.push_back(node.id);
  }
  return ids;
}

// Keyword tests on texts lower-cased with full Unicode lower-casing.
// Not thread-safe: one per analysis.
class LowerCaseSearch {
 public:
  // Whether `text`, lower-cased, contains one of `needles` (lower-case).
  bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles);

 private:
  std::string lowered_;
};

}  // namespace dadeduzevov
