/*
 * Tallies node kinds in a single pass, and tests lower-cased text for keywords through one reused
 * buffer.
 */
#include "core/analyzers/node_counts.h"

#include <variant>

#include "core/support/unicode.h"

namespace dadeduzevov {

NodeCounts count_nodes(const PipelineIR& ir) {
  NodeCounts counts;
  for (const TransformNode& node : ir.nodes) {
    const TransformType& type = node.node_type;
    // The tallies overlap: a GroupByKey adds to both shuffles and group_by_keys, and one ParDo can
    // add to both ParDo counts.
    if (is_shuffle_operation(type)) ++counts.shuffles;
    if (std::holds_alternative<transform::GroupByKey>(type)) ++counts.group_by_keys;
    if (std::holds_alternative<transform::CombinePerKey>(type)) ++counts.combine_per_keys;
    if (std::holds_alternative<transform::Windowing>(type)) ++counts.windowings;
    if (const auto* pardo = std::get_if<transform::ParDo>(&type)) {
      if (pardo->is_stateful) ++counts.stateful_pardos;
      if (pardo->has_side_inputs) ++counts.side_input_pardos;
    }
  }
  return counts;
}

bool LowerCaseSearch::contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  // Cleared rather than replaced, so repeated calls reuse the buffer's capacity. An empty needle
  // list gives false.
  lowered_.clear();
  append_lower(text, lowered_);
  for (std::string_view needle : needles) {
    if (lowered_.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace dadeduzevov
