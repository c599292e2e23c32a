// The JSON form of a list of analysis results, shared by the compact output of
// the analysis functions and the pretty JSON report. Both write the same keys
// in the same order with the same value forms and differ only in white space:
//
//   [{"analyzer_name":"...","version":"0.1.0","findings":[{"id":...,
//     "severity":"HIGH","finding_type":"CostRisk","title":...,"description":...,
//     "affected_nodes":[...],"recommendation":null,"estimated_impact":
//     {"latency_multiplier":1.5,"cost_delta_monthly":null,
//      "affected_records_percent":null},"confidence":0.85}],
//     "metrics":{"name":3.0},"summary":"...","confidence":0.9}]
//
// Every key is always present; absent values, NaN and infinities are null;
// confidences are written in their own shortest 32-bit form; metrics follow
// the map's own order. Pretty: two-space indent, [] and {} when empty, no
// final newline. The only failure is a text that is not valid UTF-8.
#pragma once

#include <span>
#include <string>

#include "core/analyzer/result.h"
#include "core/support/result.h"

namespace dadeduzevov {

Result<std::string> write_results_compact(std::span<const AnalysisResult> results);
Result<std::string> write_results_pretty(std::span<const AnalysisResult> results);

}  // namespace dadeduzevov
