// Helpers of the Flink and Spark analyzer tests: marker nodes stated by hand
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

// One member; its key and any string value are literals.
struct Prop {
  KeptText key;
  PropertyValue value;
};
using Props = std::vector<Prop>;

inline PropertyValue uint_value(std::uint64_t v) { return JsonInteger{false, v}; }
inline PropertyValue int_value(std::int64_t v) {
  return JsonInteger{v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)};
}
inline PropertyValue text_value(KeptText v) { return v; }
inline const PropertyValue kNull{};

// A node as a case states it; its properties are kept by the graph `build` makes.
struct NodeShape {
  std::string id;
  TransformType type;
  Props props = {};
};

inline NodeShape marker(std::string id, KeptText type_string, Props props = {}) {
  return {std::move(id), transform::Custom{type_string}, std::move(props)};
}

// A window node; `time_domain` absent when not given.
inline NodeShape window(std::string id, std::optional<PropertyValue> time_domain) {
  NodeShape n{std::move(id), transform::Windowing{"tumbling", 60, {}, {}, {}}};
  if (time_domain) n.props.push_back({"time_domain", *time_domain});
  return n;
}

struct Graph {
  std::vector<NodeShape> nodes = {};
  std::map<std::string, std::string> attributes = {};
};

inline PipelineIR build(const Graph& g) {
  PipelineIR ir = PipelineIR::create("test");
  PropertiesBuilder built;
  for (const NodeShape& shape : g.nodes) {
    TransformNode& node = ir.nodes.emplace_back(make_node(ir.keep(shape.id), shape.type));
    built.clear();
    for (const Prop& p : shape.props) built.set(p.key, p.value);
    node.properties = ir.keep_properties(built);
  }
  chain_edges(ir);
  ir.metadata.attributes = g.attributes;
  return ir;
}

// The metrics as "name=value" texts, in insertion order.
inline std::vector<std::string> metric_texts(const AnalysisResult& r) {
  std::vector<std::string> texts;
  for (const auto& [name, value] : r.metrics) texts.push_back(std::string(name) + "=" + format_plain(value));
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
