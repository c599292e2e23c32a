/*
 * Renders the results with the shared pretty JSON writer and falls back to "{}" when writing
 * fails.
 */
#include "core/reporting/json_reporter.h"

#include <utility>

#include "core/analyzer/json.h"

namespace dadeduzevov {

std::string JsonReporter::format(std::span<const AnalysisResult> results) const {
  Result<std::string> json = write_results_pretty(results);
  if (!json.ok()) return "{}";
  return std::move(json).value();
}

}  // namespace dadeduzevov
