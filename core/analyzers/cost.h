// CostAnalyzer: estimates the monthly Dataflow cost of a Beam pipeline from
// the kinds of node in its graph (compute per node, shuffled volume, state
// kept), sharpened by the data profile where it measures them, and flags many
// shuffles and stateful steps. Priced by its copy of the `cost` rules.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"
#include "core/rules/rules.h"

namespace dadeduzevov {

class CostAnalyzer final : public Analyzer {
 public:
  // Prices are taken as they are: negative or non-finite ones are not refused.
  explicit CostAnalyzer(CostRules rules) : rules_(rules) {}

  std::string_view name() const override { return "CostAnalyzer"; }
  std::uint32_t priority() const override { return 6; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

 private:
  CostRules rules_;
};

}  // namespace dadeduzevov
