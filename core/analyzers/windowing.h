// WindowingAnalyzer: decides whether a Beam pipeline streams (a Pub/Sub or
// Kafka source) and, if so, whether it windows its data; checks every
// windowing step for allowed lateness and for global windows without a
// trigger. Reads the graph only; fourth of the Beam analyzers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class WindowingAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "WindowingAnalyzer"; }
  std::uint32_t priority() const override { return 4; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // The Windowing nodes, in node order (the Flink watermark analyzer shares it).
  static std::vector<const TransformNode*> find_windowing_operations(const PipelineIR& ir);
};

}  // namespace dadeduzevov
