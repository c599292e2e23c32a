/*
 * Variants of the shared result helpers. Here ids_of takes a vector, start_result also sets the
 * result's confidence, and count_summary formats with fmt.
 */
#include "core/analyzer/framework_findings.h"

namespace dadeduzevov {

std::vector<std::string> ids_of(const std::vector<const TransformNode*>& nodes) {
  std::vector<std::string> ids;
  ids.reserve(nodes.size());
  for (const TransformNode* node : nodes) ids.push_back(node->id);
  return ids;
}

// Only the confidence differs from make_result's result.
AnalysisResult start_result(const Analyzer& analyzer, float confidence) {
  AnalysisResult result = make_result(analyzer);
  result.confidence = confidence;
  return result;
}

std::optional<std::uint64_t> measured_key_cardinality(const AnalysisContext& context) {
  if (!context.data_profile || !context.data_profile->key_cardinality) return std::nullopt;
  return *context.data_profile->key_cardinality;
}

std::string count_summary(const AnalysisResult& result, std::string_view found, std::string_view none) {
  if (result.findings.empty()) return std::string(none);
  // The pattern is known only at run time, so fmt checks it then. A malformed pattern throws
  // fmt::format_error instead of failing to compile.
  return fmt::format(fmt::runtime(found), result.findings.size());
}

}  // namespace dadeduzevov
