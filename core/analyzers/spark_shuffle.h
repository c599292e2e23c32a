// SparkShuffleAnalyzer: judges a Spark job's spark.sql.shuffle.partitions
// setting against the number of wide (shuffle-triggering) transformations.
// Reads the shuffle configuration and wide-transformation marker nodes only;
// no rules, no data profile. First of the Spark analyzers.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class SparkShuffleAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "SparkShuffleAnalyzer"; }
  std::uint32_t priority() const override { return 30; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
