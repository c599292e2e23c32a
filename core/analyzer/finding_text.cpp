/*
 * Builds findings and analysis results from the fixed FindingText rows and small context data. The
 * texts are carried into each Finding as they stand, and affected nodes are either moved in whole
 * or appended one by one. start_result gives every analyzer the same empty starting result, and
 * count_summary picks its summary text.
 */
#include "core/analyzer/finding_text.h"

#include <utility>

namespace dadeduzevov {

// Every field except the affected nodes comes straight from the row. A template row's title and
// description stay unfilled until fill_texts replaces them.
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
  // The recommendation is only set when the row has one, so a row without one yields a null
  // recommendation in the JSON.
  if (text.recommendation.has_value()) f.recommendation.emplace(text.recommendation);
  return f;
}

// Starts from the empty node list of the other overload, then appends the single id.
Finding make_finding(const FindingText& text, std::string_view affected_node) {
  Finding f = make_finding(text);
  f.affected_nodes.emplace_back(affected_node);
  return f;
}

// Every pointer is dereferenced, so the span must hold no null entries.
std::vector<std::string> ids_of(std::span<const TransformNode* const> nodes) {
  std::vector<std::string> ids;
  ids.reserve(nodes.size());
  for (const TransformNode* node : nodes) ids.push_back(node->id);
  return ids;
}

AnalysisResult start_result(const Analyzer& analyzer) {
  // Built in place, not assigned into an empty result. A name past the
  // short-string room (BestPracticesAnalyzer, ReliabilityAnalyzer, ...)
  // still takes a block: the fields are std::string, which the Python layer
  // keeps, moves and compares as such.
  AnalysisResult result{.analyzer_name = std::string(analyzer.name()),
                        .version = std::string(analyzer.version()),
                        .findings = {},
                        .metrics = {},
                        .summary = {},
                        .confidence = 0.0f};
  return result;
}

// For example, a found text of "{} risks" with three findings gives "3 risks". With no findings,
// none is returned unchanged and never filled.
std::string count_summary(const AnalysisResult& result, std::string_view found, std::string_view none) {
  if (result.findings.empty()) return std::string(none);
  return fill_in(found, result.findings.size());
}

// A measured cardinality of 0 is still returned. judge_key_skew then skips its low rule for it,
// but still treats the key as measured.
std::optional<std::uint64_t> measured_key_cardinality(const AnalysisContext& context) {
  if (!context.data_profile || !context.data_profile->key_cardinality) return std::nullopt;
  return *context.data_profile->key_cardinality;
}

}  // namespace dadeduzevov
