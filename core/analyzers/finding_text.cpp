/*
 * Builds each Finding field by field from a FindingText row, and starts an empty AnalysisResult
 * that carries the analyzer's name and version.
 */
#include "core/analyzers/finding_text.h"

#include <utility>

namespace dadeduzevov {

Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes) {
  Finding f;
  f.id = text.id;
  f.severity = text.severity;
  f.finding_type = text.type;
  f.title = text.title;
  f.description = text.description;
  f.affected_nodes = std::move(affected_nodes);
  // Only a recommendation that is present is copied into an owned string; otherwise the Finding
  // keeps its own default.
  if (text.recommendation) f.recommendation = std::string(*text.recommendation);
  f.estimated_impact = text.impact;
  f.confidence = text.confidence;
  return f;
}

AnalysisResult make_result(const Analyzer& analyzer) {
  AnalysisResult result;
  result.analyzer_name = analyzer.name();
  result.version = analyzer.version();
  return result;
}

}  // namespace dadeduzevov
