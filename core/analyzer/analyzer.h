// The interface every analyzer implements. An analyzer is immutable after
// construction: it keeps nothing between runs beyond the rules copy it was
// built with, and reads the context only.
//
//   class GraphAnalyzer final : public Analyzer {
//    public:
//     std::string_view name() const override { return "GraphAnalyzer"; }
//     std::uint32_t priority() const override { return 1; }
//     Result<AnalysisResult> analyze(const AnalysisContext& context) const override;
//   };
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/analyzer/context.h"
#include "core/analyzer/result.h"
#include "core/support/result.h"

namespace dadeduzevov {

class Analyzer {
 public:
  virtual ~Analyzer() = default;

  // Equal to the analyzer's type name.
  virtual std::string_view name() const = 0;
  virtual std::string_view version() const { return "0.1.0"; }
  virtual std::uint32_t priority() const = 0;
  virtual Result<AnalysisResult> analyze(const AnalysisContext& context) const = 0;
};

// An ordered set of owned analyzers; order is run order and result order.
using AnalyzerSet = std::vector<std::unique_ptr<Analyzer>>;

}  // namespace dadeduzevov
