// Helpers of the Flink and Spark analyzer tests: marker nodes built by hand
// (so their properties can hold any JSON type), and a table case that states
// the whole expected outcome of one small graph: findings, metrics as
// "name=value" texts, summary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/ir/pipeline.h"
#include "core/support/format.h"
#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov::test_support {

using Props = std::vector<std::pair<std::string, PropertyValue>>;

inline PropertyValue uint_value(std::uint64_t v) { return JsonInteger{false, v}; }
inline PropertyValue int_value(std::int64_t v) {
  PropertiesBuilder p;
  p.set_signed("v", v);
  return p.entries()[0].second;
}
inline PropertyValue text_value(std::string_view v) { return kept(v); }
inline const PropertyValue kNull{};

inline TransformNode marker(std::string id, std::string type_string, Props props = {}) {
  TransformNode n = make_node(std::move(id), transform::Custom{kept(type_string)});
  PropertiesBuilder built;
  for (auto& [key, value] : props) built.set(kept(key), value);
  n.properties = kept_properties(built);
  return n;
}

// A window node; `time_domain` absent when not given.
inline TransformNode window(std::string id, std::optional<PropertyValue> time_domain) {
  TransformNode n = make_node(std::move(id), transform::Windowing{"tumbling", 60, {}, {}, {}});
  if (time_domain) {
    PropertiesBuilder built;
    built.set("time_domain", *time_domain);
    n.properties = kept_properties(built);
  }
  return n;
}

struct Graph {
  std::vector<TransformNode> nodes = {};
  std::map<std::string, std::string> attributes = {};
};

inline PipelineIR build(const Graph& g) {
  PipelineIR ir = chained_graph(g.nodes);
  ir.metadata.attributes = g.attributes;
  return ir;
}

// The metrics as "name=value" texts, in insertion order.
inline std::vector<std::string> metric_texts(const AnalysisResult& r) {
  std::vector<std::string> texts;
  for (const auto& [name, value] : r.metrics) texts.push_back(name + "=" + format_plain(value));
  return texts;
}

struct Outcome {
  std::vector<ExpectedFinding> findings = {};
  std::vector<std::string> metrics = {};  // as metric_texts gives them
  std::string summary = {};
};

// The whole expected outcome of one small graph.
struct MarkerCase {
  const char* label;
  Graph graph;
  std::optional<DataProfile> profile;
  Outcome expected;
};

inline void expect_outcome(const Analyzer& analyzer, const MarkerCase& c, float confidence) {
  const AnalysisResult r = run(analyzer, build(c.graph), c.profile);
  expect_findings(r, c.expected.findings);
  EXPECT_EQ(metric_texts(r), c.expected.metrics);
  EXPECT_EQ(r.summary, c.expected.summary);
  EXPECT_EQ(r.confidence, confidence);
}

inline std::string case_name(const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.label; }

}  // namespace dadeduzevov::test_support
