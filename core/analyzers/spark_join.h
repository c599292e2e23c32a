// SparkJoinAnalyzer: judges a Spark job's join strategy - the automatic
// broadcast-join threshold, explicit broadcast hints, and join keys likely to
// be skewed, from a measured low key cardinality or a high-risk key name.
// Reads the join and broadcast-threshold marker nodes and the profile's key
// cardinality; holds its own copy of the spark_join rules.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/analyzer/analyzer.h"
#include "core/rules/rules.h"

namespace dadeduzevov {

class SparkJoinAnalyzer final : public Analyzer {
 public:
  explicit SparkJoinAnalyzer(SparkJoinRules rules) : rules_(std::move(rules)) {}

  std::string_view name() const override { return "SparkJoinAnalyzer"; }
  std::uint32_t priority() const override { return 31; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

 private:
  SparkJoinRules rules_;
};

}  // namespace dadeduzevov
