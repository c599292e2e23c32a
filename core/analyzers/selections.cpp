/*
 * Defines the two node-kind tests once, each a check on the alternative held by the transform
 * variant.
 */
#include "core/analyzers/selections.h"

#include <variant>

namespace dadeduzevov {

bool is_shuffle_operation(const TransformType& type) noexcept {
  return std::holds_alternative<transform::GroupByKey>(type) ||
         std::holds_alternative<transform::CoGroupByKey>(type) ||
         std::holds_alternative<transform::CombinePerKey>(type);
}

bool is_stateful_operation(const TransformType& type) noexcept {
  const auto* pardo = std::get_if<transform::ParDo>(&type);
  // Any type other than ParDo yields nullptr here, so only ParDo nodes can be stateful.
  return pardo != nullptr && pardo->is_stateful;
}

}  // namespace dadeduzevov
