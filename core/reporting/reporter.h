// Reporter: turns an ordered list of analysis results into one report text.
// Callers use the concrete formatters by type; the interface names the one
// operation they share. Formatters are stateless, never fail and never change
// the results.
#pragma once

#include <span>
#include <string>

#include "core/analyzer/result.h"

namespace dadeduzevov {

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual std::string format(std::span<const AnalysisResult> results) const = 0;
};

}  // namespace dadeduzevov
