// TextReporter: a plain-text report for people, headed
// "=== DaDeduzevov Analysis Report ===": an overall risk score, the number of
// findings, Critical and High findings listed (Medium and Low only counted),
// then each analyzer's summary and metrics. UTF-8; texts from the results are
// inserted as they are.
#pragma once

#include "core/reporting/reporter.h"

namespace dadeduzevov {

class TextReporter final : public Reporter {
 public:
  std::string format(std::span<const AnalysisResult> results) const override;
};

}  // namespace dadeduzevov
