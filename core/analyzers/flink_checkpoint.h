// FlinkCheckpointAnalyzer: judges a Flink job's checkpointing - whether a
// stateful job checkpoints at all, the interval, the mode and the timeout.
// Reads the "has_state" attribute and the checkpoint marker node only; no
// rules, no data profile. First of the Flink analyzers.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class FlinkCheckpointAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "FlinkCheckpointAnalyzer"; }
  std::uint32_t priority() const override { return 20; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
