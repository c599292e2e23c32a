// The fixed texts of one kind of finding. Each analyzer declares its findings
// as constants at the top of its .cpp file, so its output contract reads in
// one place, and builds every Finding from them here.
//
//   constexpr FindingText kNoSink{.id = "RELIABILITY_NO_SINK", ...};
//   Finding f = make_finding(kNoSink);
//   f.title = fmt::format(fmt::runtime(kMany.title), count);  // a title with {}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/result.h"

namespace dadeduzevov {

struct FindingText {
  std::string_view id;
  RiskSeverity severity;
  FindingType type;
  std::string_view title;        // a {} is filled where the finding is made
  std::string_view description;  // likewise
  std::optional<std::string_view> recommendation;
  std::optional<Impact> impact;  // an impact computed from the graph is set by the caller
  float confidence;
};

// A finding carrying the texts as they are, `affected_nodes` as given.
Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes = {});

}  // namespace dadeduzevov
