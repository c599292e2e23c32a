#include "core/analyzers/selections.h"

namespace dadeduzevov {

std::vector<const TransformNode*> find_windowing_operations(const PipelineIR& ir) {
  return nodes_of_type<transform::Windowing>(ir);
}

}  // namespace dadeduzevov
