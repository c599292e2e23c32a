// The fixed texts and figures of one kind of finding. Each analyzer declares
// its findings as constants at the top of its .cpp file, so that its output
// contract reads in one place, and builds every Finding from them here. A
// text holding {} is a template the analyzer formats where the finding is
// made. The texts are StaticText, so a finding views them instead of copying.
//
//   constexpr FindingText kMissing{.id = "WINDOWING_MISSING", ...};
//   Finding f = make_finding(kMissing, node.id);
//   f.title = format_text(kMany.title, count);
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/analyzer/result.h"

namespace dadeduzevov {

struct FindingText {
  StaticText id;
  RiskSeverity severity = RiskSeverity::Info;
  FindingType type = FindingType::PerformanceRisk;
  StaticText title;
  StaticText description;
  StaticText recommendation = std::nullopt;
  std::optional<Impact> impact = std::nullopt;  // an impact computed from the graph is set by the caller
  float confidence = 0.0f;
};

// The finding with the row's texts as they stand (viewed, not copied).
Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes = {});
// The same with one affected node.
Finding make_finding(const FindingText& text, std::string_view affected_node);

// `pattern` filled with `args`, owned by the finding (the formatted
// std::string is taken over, not copied).
template <class... Args>
FindingString format_text(std::string_view pattern, const Args&... args) {
  return FindingString(fmt::format(fmt::runtime(pattern), args...));
}

// An empty result that names the analyzer and its version.
AnalysisResult make_result(const Analyzer& analyzer);

}  // namespace dadeduzevov
