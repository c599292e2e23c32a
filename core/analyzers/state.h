// StateAnalyzer: reviews the stateful ParDo steps of a Beam pipeline - each
// is flagged for unbounded state growth and a lifecycle review, those whose
// function name suggests a high-cardinality key for scalability - and compares
// a measured state size from the data profile with the rules' threshold.
// Fifth of the Beam analyzers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/rules/rules.h"

namespace dadeduzevov {

class StateAnalyzer final : public Analyzer {
 public:
  explicit StateAnalyzer(StateRules rules) : rules_(rules) {}

  std::string_view name() const override { return "StateAnalyzer"; }
  std::uint32_t priority() const override { return 5; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // ParDo nodes marked stateful, in node order.
  static std::vector<const TransformNode*> find_stateful_operations(const PipelineIR& ir);

 private:
  StateRules rules_;
};

}  // namespace dadeduzevov
