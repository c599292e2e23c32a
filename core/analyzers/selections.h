// Node selections shared by several analyzers, each defined once: the Beam
// WindowingAnalyzer and the Flink watermark analyzer pick the same windows.
#pragma once

#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov {

// Every node whose type is Windowing, in node order.
std::vector<const TransformNode*> find_windowing_operations(const PipelineIR& ir);

}  // namespace dadeduzevov
