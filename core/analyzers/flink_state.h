// FlinkStateAnalyzer: judges how a Flink job keeps its state - the state
// backend it names (heap-bound, deprecated, RocksDB without incremental
// checkpoints, or none for keyed state) and whether a key_by key is likely to
// be hot, from a measured low key cardinality or a skew-prone key name. Reads
// the backend and keyed-state marker nodes and the profile's key cardinality;
// its word list and thresholds are fixed, it takes no rules.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class FlinkStateAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "FlinkStateAnalyzer"; }
  std::uint32_t priority() const override { return 21; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
