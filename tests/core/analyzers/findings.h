// Helpers for analyzer tests: run one analyzer over a graph and compare
// findings field by field against literal expectations.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov::testing {

// The result of an analyzer that must succeed.
inline AnalysisResult run(const Analyzer& analyzer, PipelineIR ir,
                          std::optional<DataProfile> profile = std::nullopt) {
  const AnalysisContext context{std::move(ir), std::move(profile)};
  Result<AnalysisResult> result = analyzer.analyze(context);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.message());
  return result.ok() ? std::move(result).value() : AnalysisResult{};
}

inline std::vector<std::string> finding_ids(const AnalysisResult& r) {
  std::vector<std::string> ids;
  for (const Finding& f : r.findings) ids.emplace_back(f.id);
  return ids;
}

inline DataProfile profile_with_cardinality(std::size_t c) {
  DataProfile p;
  p.key_cardinality = c;
  return p;
}

inline DataProfile profile_with_state_size(double gb) {
  DataProfile p;
  p.estimated_state_size_gb = gb;
  return p;
}

// The value of a metric, or nullopt when the result lacks it.
inline std::optional<double> metric(const AnalysisResult& r, std::string_view name) {
  const double* v = r.metrics.find(name);
  return v == nullptr ? std::nullopt : std::optional<double>(*v);
}

inline void expect_impact(const std::optional<Impact>& actual, const std::optional<Impact>& expected) {
  ASSERT_EQ(actual.has_value(), expected.has_value());
  if (!expected) return;
  EXPECT_EQ(actual->latency_multiplier, expected->latency_multiplier);
  EXPECT_EQ(actual->cost_delta_monthly, expected->cost_delta_monthly);
  EXPECT_EQ(actual->affected_records_percent, expected->affected_records_percent);
}

// Every field; the 32-bit confidences must be the very same float.
inline void expect_finding(const Finding& actual, const Finding& expected) {
  SCOPED_TRACE(expected.id);
  EXPECT_EQ(actual.id, expected.id);
  EXPECT_EQ(actual.severity, expected.severity);
  EXPECT_EQ(actual.finding_type, expected.finding_type);
  EXPECT_EQ(actual.title, expected.title);
  EXPECT_EQ(actual.description, expected.description);
  EXPECT_EQ(actual.affected_nodes, expected.affected_nodes);
  EXPECT_EQ(actual.recommendation, expected.recommendation);
  expect_impact(actual.estimated_impact, expected.estimated_impact);
  EXPECT_EQ(actual.confidence, expected.confidence);
}

}  // namespace dadeduzevov::testing
