// TransformType: what a node of the pipeline graph stands for, a variant of
// ten alternatives in a fixed order. Analyzers test the alternative, never
// the debug text; the Python side shows and counts nodes by the debug text.
//
//   if (const auto* gbk = std::get_if<transform::GroupByKey>(&node.node_type)) ...
//   debug_text(transform::Custom{"spark_join"})  // Custom("spark_join")
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/ir/optional_text.h"
#include "core/ir/text_arena.h"

namespace dadeduzevov {
namespace transform {

struct Source {
  KeptText source_type;
};
struct ParDo {
  KeptText dofn_name;
  bool is_stateful = false;
  bool has_side_inputs = false;
  bool has_side_outputs = false;
};
struct GroupByKey {
  OptionalText key_expr;
};
struct CoGroupByKey {
  OptionalText key_expr;
};
struct Flatten {};
struct Partition {};
struct Windowing {
  KeptText window_type;
  std::optional<std::uint64_t> duration_sec;
  OptionalText trigger;
  std::optional<std::uint64_t> allowed_lateness_sec;
  OptionalText accumulation_mode;
};
struct CombinePerKey {
  KeptText combine_fn;
};
struct Sink {
  KeptText sink_type;
};
struct Custom {
  KeptText type;
};

}  // namespace transform

// Alternatives in this order; the index is the variant's ordinal.
using TransformType =
    std::variant<transform::Source, transform::ParDo, transform::GroupByKey, transform::CoGroupByKey,
                 transform::Flatten, transform::Partition, transform::Windowing, transform::CombinePerKey,
                 transform::Sink, transform::Custom>;

// One-line debug text: `Flatten`, `Custom("spark_join")`,
// `GroupByKey { key_expr: None }`, `Sink { sink_type: "bigquery" }`, ...
std::string debug_text(const TransformType& type);

// True when `type` is Custom with exactly this type string.
bool is_custom(const TransformType& type, std::string_view type_string) noexcept;

}  // namespace dadeduzevov
