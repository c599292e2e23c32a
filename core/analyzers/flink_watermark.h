// FlinkWatermarkAnalyzer: judges a Flink job's event-time set-up - event-time
// windows without a watermark strategy, an out-of-orderness bound so large
// that results lag, and keyed streams without any window. Reads the window
// nodes and the keyed-state and watermark marker nodes; no rules, no profile.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class FlinkWatermarkAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "FlinkWatermarkAnalyzer"; }
  std::uint32_t priority() const override { return 22; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
