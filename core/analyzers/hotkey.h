// HotKeyAnalyzer: for every GroupByKey and CoGroupByKey step, the risk that a
// few key values carry most of the traffic, judged from the key expression
// text against the rules' keyword lists and from a measured key cardinality
// when the data profile holds one. Second of the Beam analyzers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/analyzer/analyzer.h"
#include "core/rules/rules.h"

namespace dadeduzevov {

class HotKeyAnalyzer final : public Analyzer {
 public:
  explicit HotKeyAnalyzer(HotKeyRules rules) : rules_(std::move(rules)) {}

  std::string_view name() const override { return "HotKeyAnalyzer"; }
  std::uint32_t priority() const override { return 2; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // Exactly one finding for one grouping step's key ("unknown" when it has
  // none): measured low cardinality first, then the high-risk words, then the
  // medium-risk words, else an Info finding that `analyze` drops.
  Finding assess_key_risk(const std::optional<std::string>& key_expr,
                          const std::optional<DataProfile>& profile) const;

 private:
  HotKeyRules rules_;
};

}  // namespace dadeduzevov
