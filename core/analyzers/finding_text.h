// The fixed texts and figures of one kind of finding. Each analyzer declares
// its findings as constants at the top of its .cpp file, so that its output
// contract reads in one place, and builds every Finding from them here. A
// text holding {} is a template the analyzer formats where the finding is
// made.
//
//   constexpr FindingText kMissing{.id = "WINDOWING_MISSING", ...};
//   Finding f = make_finding(kMissing, {node.id});
//   f.title = fmt::format(fmt::runtime(kMany.title), count);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/analyzer/result.h"

namespace dadeduzevov {

struct FindingText {
  std::string_view id;
  RiskSeverity severity = RiskSeverity::Info;
  FindingType type = FindingType::PerformanceRisk;
  std::string_view title;
  std::string_view description;
  std::optional<std::string_view> recommendation = std::nullopt;
  std::optional<Impact> impact = std::nullopt;  // an impact computed from the graph is set by the caller
  float confidence = 0.0f;
};

// The finding with the row's texts as they stand.
Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes = {});

// An empty result that names the analyzer and its version.
AnalysisResult make_result(const Analyzer& analyzer);

}  // namespace dadeduzevov
