// ReliabilityAnalyzer: judges whether a Beam pipeline survives bad input and
// delivers its output - parsing steps without error handling, no sink or
// several sinks, a dead-letter sink - and condenses it into a score from 0 to
// 100. Reads the graph only (never the data profile); holds no configuration.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class ReliabilityAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "ReliabilityAnalyzer"; }
  std::uint32_t priority() const override { return 7; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
