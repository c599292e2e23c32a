// Running one analyzer over a small graph and reading its result, for the
// analyzer tests.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "tests/core/ir/graph_builders.h"

namespace dadeduzevov::testing {

inline TransformType source(std::string type = "text_file") { return transform::Source{kept(type)}; }
inline TransformType sink() { return transform::Sink{"bigquery"}; }
inline TransformType gbk() { return transform::GroupByKey{}; }
inline TransformType cogbk() { return transform::CoGroupByKey{}; }
inline TransformType cpk() { return transform::CombinePerKey{"sum"}; }
inline TransformType flatten() { return transform::Flatten{}; }
inline TransformType windowing() { return transform::Windowing{"fixed", 60, {}, {}, {}}; }
struct PardoFlags {
  bool stateful = false;
  bool side_inputs = false;
  bool side_outputs = false;
};
inline TransformType pardo(std::string dofn_name, PardoFlags flags = {}) {
  return transform::ParDo{kept(dofn_name), flags.stateful, flags.side_inputs, flags.side_outputs};
}

inline DeploymentConfig deployment(bool streaming_engine, std::optional<std::uint64_t> min_workers = std::nullopt) {
  DeploymentConfig config;
  config.enable_streaming_engine = streaming_engine;
  config.min_workers = min_workers;
  return config;
}

// A chained graph of nodes with ids node_0, node_1, ... in the order given.
inline PipelineIR graph_of(std::vector<TransformType> types,
                           std::optional<DeploymentConfig> deployment = std::nullopt) {
  std::vector<TransformNode> nodes;
  for (std::size_t i = 0; i < types.size(); ++i) {
    nodes.push_back(make_node("node_" + std::to_string(i), std::move(types[i])));
  }
  PipelineIR ir = chained_graph(std::move(nodes));
  ir.metadata.deployment_config = std::move(deployment);
  return ir;
}

inline AnalysisResult run(const Analyzer& analyzer, PipelineIR ir,
                          std::optional<DataProfile> profile = std::nullopt) {
  const AnalysisContext context{std::move(ir), std::move(profile)};
  Result<AnalysisResult> result = analyzer.analyze(context);
  EXPECT_TRUE(result.ok());
  AnalysisResult value = std::move(result).value();
  EXPECT_EQ(value.analyzer_name, analyzer.name());
  EXPECT_EQ(value.version, "0.1.0");
  return value;
}

// The metrics in insertion order.
inline std::vector<std::pair<std::string, double>> metrics_of(const AnalysisResult& r) {
  return {r.metrics.begin(), r.metrics.end()};
}

inline std::vector<std::string> finding_ids(const AnalysisResult& r) {
  std::vector<std::string> ids;
  for (const Finding& f : r.findings) ids.emplace_back(f.id);
  return ids;
}

// The first finding with this id; fails the test when there is none.
inline const Finding& finding(const AnalysisResult& r, std::string_view id) {
  for (const Finding& f : r.findings) {
    if (f.id == id) return f;
  }
  ADD_FAILURE() << "no finding " << id;
  static const Finding kNone;
  return kNone;
}

// "none" without an impact, else its three values in order, "-" where absent:
// "(1.5, 200, -)". Doubles in their shortest round-trip form.
inline std::string impact_text(const std::optional<Impact>& impact) {
  if (!impact) return "none";
  const auto part = [](const std::optional<double>& v) { return v ? fmt::format("{}", *v) : "-"; };
  return fmt::format("({}, {}, {})", part(impact->latency_multiplier), part(impact->cost_delta_monthly),
                     part(impact->affected_records_percent));
}

struct ExpectedFinding {
  std::string id;
  RiskSeverity severity;
  FindingType type;
  std::string title;
  std::string description;
  std::vector<std::string> affected_nodes;
  std::optional<std::string> recommendation;
  std::string impact;  // as impact_text writes it
  float confidence;
};

inline void expect_finding(const Finding& f, const ExpectedFinding& e) {
  SCOPED_TRACE(e.id);
  EXPECT_EQ(f.id, e.id);
  EXPECT_EQ(f.severity, e.severity);
  EXPECT_EQ(f.finding_type, e.type);
  EXPECT_EQ(f.title, e.title);
  EXPECT_EQ(f.description, e.description);
  EXPECT_EQ(f.affected_nodes, e.affected_nodes);
  EXPECT_EQ(f.recommendation, e.recommendation);
  EXPECT_EQ(impact_text(f.estimated_impact), e.impact);
  EXPECT_EQ(f.confidence, e.confidence);
}

inline void expect_findings(const AnalysisResult& r, const std::vector<ExpectedFinding>& expected) {
  ASSERT_EQ(r.findings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expect_finding(r.findings[i], expected[i]);
}

}  // namespace dadeduzevov::testing
