// The analyzer tests' one set of helpers: small graphs, running one analyzer
// over a graph, and stating what it should find.
//
//   const AnalysisResult r = run(CostAnalyzer(CostRules{}), graph_of({source(), gbk()}),
//                                DataProfile{.key_cardinality = 500});
//   expect_findings(r, {{.id = "COST_MULTIPLE_SHUFFLES", .severity = RiskSeverity::High, ...}});
//
// A data profile is written as the aggregate it is, naming only what it
// measures: DataProfile{.estimated_state_size_gb = 750.0}.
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

namespace dadeduzevov::test_support {

inline TransformType source(KeptText type = "text_file") { return transform::Source{type}; }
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
inline TransformType pardo(KeptText dofn_name, PardoFlags flags = {}) {
  return transform::ParDo{dofn_name, flags.stateful, flags.side_inputs, flags.side_outputs};
}

inline DeploymentConfig deployment(bool streaming_engine,
                                   std::optional<std::uint64_t> min_workers = std::nullopt) {
  DeploymentConfig config;
  config.enable_streaming_engine = streaming_engine;
  config.min_workers = min_workers;
  return config;
}

// A chained graph of nodes with ids node_0, node_1, ... in the order given.
inline PipelineIR graph_of(std::vector<TransformType> types,
                           std::optional<DeploymentConfig> deployment = std::nullopt) {
  PipelineIR ir = PipelineIR::create("test");
  for (std::size_t i = 0; i < types.size(); ++i) {
    ir.nodes.push_back(make_node(ir.keep("node_" + std::to_string(i)), std::move(types[i])));
  }
  chain_edges(ir);
  ir.metadata.deployment_config = std::move(deployment);
  return ir;
}

// What `analyzer` gives for the graph and profile, read as a call reads it.
// The result must carry the analyzer's name and version; an error fails the
// test with its message and gives an empty result.
inline AnalysisResult run(const Analyzer& analyzer, PipelineIR ir,
                          std::optional<DataProfile> profile = std::nullopt) {
  const AnalysisContext context{std::move(ir), std::move(profile)};
  Result<AnalysisResult> result = analyzer.analyze(context);
  if (!result.ok()) {
    ADD_FAILURE() << analyzer.name() << " failed: " << result.message();
    return {};
  }
  AnalysisResult value = std::move(result).value();
  EXPECT_EQ(value.analyzer_name, analyzer.name());
  EXPECT_EQ(value.version, "0.1.0");
  return value;
}

// The metrics in insertion order.
inline std::vector<std::pair<std::string, double>> metrics_of(const AnalysisResult& r) {
  return {r.metrics.begin(), r.metrics.end()};
}

// The value of a metric, or nullopt when the result lacks it.
inline std::optional<double> metric(const AnalysisResult& r, std::string_view name) {
  const double* v = r.metrics.find(name);
  return v == nullptr ? std::nullopt : std::optional<double>(*v);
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
// "(1.5, 200, -)". Doubles in their shortest round-trip form, so two impacts
// with equal texts hold the very same values.
inline std::string impact_text(const std::optional<Impact>& impact) {
  if (!impact) return "none";
  const auto part = [](const std::optional<double>& v) { return v ? fmt::format("{}", *v) : "-"; };
  return fmt::format("({}, {}, {})", part(impact->latency_multiplier), part(impact->cost_delta_monthly),
                     part(impact->affected_records_percent));
}

// What a test expects of one finding: every field of Finding, in its order and
// under its name, with plain texts.
struct ExpectedFinding {
  std::string id;
  RiskSeverity severity = RiskSeverity::Info;
  FindingType finding_type = FindingType::PerformanceRisk;
  std::string title;
  std::string description;
  std::vector<std::string> affected_nodes;
  std::optional<std::string> recommendation;
  std::optional<Impact> estimated_impact;
  float confidence = 0.0f;
};

// Every field; the 32-bit confidence must be the very same float.
inline void expect_finding(const Finding& actual, const ExpectedFinding& expected) {
  SCOPED_TRACE(expected.id);
  EXPECT_EQ(actual.id, expected.id);
  EXPECT_EQ(actual.severity, expected.severity);
  EXPECT_EQ(actual.finding_type, expected.finding_type);
  EXPECT_EQ(actual.title, expected.title);
  EXPECT_EQ(actual.description, expected.description);
  EXPECT_EQ(actual.affected_nodes, expected.affected_nodes);
  EXPECT_EQ(actual.recommendation, expected.recommendation);
  EXPECT_EQ(impact_text(actual.estimated_impact), impact_text(expected.estimated_impact));
  EXPECT_EQ(actual.confidence, expected.confidence);
}

// The whole list, in order.
inline void expect_findings(const AnalysisResult& r, const std::vector<ExpectedFinding>& expected) {
  std::vector<std::string> ids;
  for (const ExpectedFinding& e : expected) ids.push_back(e.id);
  EXPECT_EQ(finding_ids(r), ids);
  for (std::size_t i = 0; i < expected.size() && i < r.findings.size(); ++i) {
    expect_finding(r.findings[i], expected[i]);
  }
}

}  // namespace dadeduzevov::test_support
