// SparkStreamingAnalyzer: judges a Spark Structured Streaming query's
// settings (checkpoint location, trigger, output mode against aggregation
// and watermark) and cache()/persist() calls without unpersist(). Reads the
// streaming-query and cache-usage marker nodes only; no rules, no profile.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

class SparkStreamingAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "SparkStreamingAnalyzer"; }
  std::uint32_t priority() const override { return 32; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
};

}  // namespace dadeduzevov
