// DeploymentAnalyzer: reviews the Dataflow settings attached to a pipeline
// graph - machine type, worker limits, region, autoscaling algorithm,
// Streaming Engine. No parser attaches them, so parsed source always gets the
// one "no configuration" finding. Reads nothing else; holds no configuration.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class DeploymentAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "DeploymentAnalyzer"; }
  std::uint32_t priority() const override { return 9; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
