// Node kinds that several analyzers select by, as tests on a whole type:
// `ShuffleAnalyzer::find_shuffle_operations` and
// `StateAnalyzer::find_stateful_operations` keep the nodes these accept.
// Each is defined once, by NodeKind (graph_facts.h), which the analyzers use
// on the kind bytes of a whole graph.
#pragma once

#include "core/ir/transform_type.h"

namespace dadeduzevov {

// Shuffle operations: GroupByKey, CoGroupByKey and CombinePerKey nodes.
bool is_shuffle_operation(const TransformType& type) noexcept;
// Stateful operations: ParDo nodes whose `is_stateful` is set.
bool is_stateful_operation(const TransformType& type) noexcept;
// A streaming source: a Source whose type contains "pubsub" or "kafka"
// (case-sensitive: a source type written PUBSUB is not a stream).
bool is_streaming_source(const TransformType& type) noexcept;

}  // namespace dadeduzevov
