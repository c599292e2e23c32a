// BestPracticesAnalyzer: checks a Beam pipeline against five fixed rules of
// Beam on Dataflow - CombinePerKey over GroupByKey, no no-op or repeated
// ParDo steps, small side inputs, few shuffles, Streaming Engine on. Reads
// the graph and its deployment settings (never the data profile); holds no
// configuration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class BestPracticesAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "BestPracticesAnalyzer"; }
  std::uint32_t priority() const override { return 8; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // Ids of the ParDo nodes that look like no-ops (by name) or repeat the
  // ParDo just before them, in node order; a node that is both is listed twice.
  static std::vector<std::string> find_redundant_transforms(const PipelineIR& ir);
};

}  // namespace dadeduzevov
