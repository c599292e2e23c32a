#include "core/analyzer/finding_text.h"

#include <utility>

namespace dadeduzevov {

Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes) {
  Finding f{.id = text.id,
            .severity = text.severity,
            .finding_type = text.type,
            .title = text.title,
            .description = text.description,
            .affected_nodes = std::move(affected_nodes),
            .recommendation = std::nullopt,
            .estimated_impact = text.impact,
            .confidence = text.confidence};
  if (text.recommendation.has_value()) f.recommendation.emplace(text.recommendation);
  return f;
}

Finding make_finding(const FindingText& text, std::string_view affected_node) {
  Finding f = make_finding(text);
  f.affected_nodes.emplace_back(affected_node);
  return f;
}

AnalysisResult make_result(const Analyzer& analyzer) {
  AnalysisResult result;
  result.analyzer_name = analyzer.name();
  result.version = analyzer.version();
  return result;
}

}  // namespace dadeduzevov
