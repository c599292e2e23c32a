// Node kinds that several analyzers select by, each defined once:
// `ShuffleAnalyzer::find_shuffle_operations` and
// `StateAnalyzer::find_stateful_operations` keep the nodes these accept, and
// the Beam analyzers that only count or list such nodes use the same tests.
#pragma once

#include "core/ir/transform_type.h"

namespace dadeduzevov {

// Shuffle operations: GroupByKey, CoGroupByKey and CombinePerKey nodes.
bool is_shuffle_operation(const TransformType& type) noexcept;
// Stateful operations: ParDo nodes whose `is_stateful` is set.
bool is_stateful_operation(const TransformType& type) noexcept;

}  // namespace dadeduzevov
