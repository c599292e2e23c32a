// JsonReporter: the results as pretty JSON (two-space indent, every key
// present, no final newline); "[]" for an empty list.
#pragma once

#include "core/reporting/reporter.h"

namespace dadeduzevov {

class JsonReporter final : public Reporter {
 public:
  // "{}" in place of the array if the JSON cannot be written (a text that is
  // not valid UTF-8).
  std::string format(std::span<const AnalysisResult> results) const override;
};

}  // namespace dadeduzevov
