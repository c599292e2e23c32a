// SynthesisEngine: closes every Beam run with an executive summary - three
// sub-scores from 0 to 100 (performance, reliability, cost efficiency), a
// weighted overall health score (100 is best), a verdict and one finding.
// It recomputes everything from the graph and its deployment settings rather
// than reading the other analyzers' results, so it answers the same alone or
// last in the set. Never reads the data profile; holds no configuration.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class SynthesisEngine final : public Analyzer {
 public:
  std::string_view name() const override { return "SynthesisEngine"; }
  std::uint32_t priority() const override { return 10; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
