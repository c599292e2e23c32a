// Helpers of the Flink and Spark analyzer tests: marker nodes built by hand
// (so their properties can hold any JSON type), and one-line descriptions of
// results so that a case states its whole expected outcome as a few strings:
//   FLINK_CHECKPOINT_NO_TIMEOUT_CONFIGURED LOW ConfigurationIssue 0.55 [node_c] impact none
//   | No explicit checkpoint timeout configured
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/ir/pipeline.h"
#include "core/support/format.h"
#include "tests/core/ir/graph_builders.h"

namespace dadeduzevov::testing {

using Props = std::vector<std::pair<std::string, PropertyValue>>;

inline PropertyValue uint_value(std::uint64_t v) { return JsonInteger{false, v}; }
inline PropertyValue int_value(std::int64_t v) {
  PropertiesBuilder p;
  p.set_signed("v", v);
  return p.entries()[0].second;
}
inline PropertyValue text_value(std::string_view v) { return testing::kept(v); }
inline const PropertyValue kNull{};

inline TransformNode marker(std::string id, std::string type_string, Props props = {}) {
  TransformNode n = make_node(std::move(id), transform::Custom{testing::kept(type_string)});
  PropertiesBuilder built;
  for (auto& [key, value] : props) built.set(testing::kept(key), value);
  n.properties = testing::kept_properties(built);
  return n;
}

// A window node; `time_domain` absent when not given.
inline TransformNode window(std::string id, std::optional<PropertyValue> time_domain) {
  TransformNode n = make_node(std::move(id), transform::Windowing{"tumbling", 60, {}, {}, {}});
  if (time_domain) {
    PropertiesBuilder built;
    built.set("time_domain", *time_domain);
    n.properties = testing::kept_properties(built);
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

inline std::optional<DataProfile> cardinality_profile(std::optional<std::size_t> key_cardinality) {
  DataProfile profile;
  profile.key_cardinality = key_cardinality;
  return profile;
}

inline std::string describe(const Finding& f) {
  std::string out = std::string(f.id) + " " + std::string(to_string(f.severity)) + " " +
                    std::string(to_string(f.finding_type)) + " " + format_plain(f.confidence) + " [";
  for (std::size_t i = 0; i < f.affected_nodes.size(); ++i) out += (i ? " " : "") + f.affected_nodes[i];
  out += "] impact ";
  if (!f.estimated_impact) {
    out += "none";
  } else {
    const Impact& i = *f.estimated_impact;
    for (const auto* field : {&i.latency_multiplier, &i.cost_delta_monthly, &i.affected_records_percent}) {
      out += *field ? format_plain(**field) : "-";
      if (field != &i.affected_records_percent) out += "/";
    }
  }
  return out + " | " + std::string(f.title);
}

struct Outcome {
  float confidence = 0.0f;  // of the result
  std::vector<std::string> findings = {};
  std::vector<std::string> metrics = {};  // "name=value" in insertion order
  std::string summary = {};
};

inline Outcome outcome_of(const Analyzer& analyzer, PipelineIR ir, std::optional<DataProfile> profile) {
  const AnalysisContext context{std::move(ir), std::move(profile)};
  Result<AnalysisResult> result = analyzer.analyze(context);
  EXPECT_TRUE(result.ok());
  if (!result.ok()) return {};
  Outcome o;
  for (const Finding& f : result.value().findings) {
    o.findings.push_back(describe(f));
    EXPECT_TRUE(f.recommendation.has_value()) << f.id;
  }
  for (const auto& [name, value] : result.value().metrics) o.metrics.push_back(name + "=" + format_plain(value));
  o.summary = result.value().summary;
  o.confidence = result.value().confidence;
  EXPECT_EQ(result.value().analyzer_name, analyzer.name());
  EXPECT_EQ(result.value().version, "0.1.0");
  return o;
}

// The whole expected outcome of one small graph.
struct MarkerCase {
  const char* label;
  Graph graph;
  std::optional<std::size_t> key_cardinality;  // a profile holding it when set
  Outcome expected;
  bool with_profile = false;                   // a profile without key_cardinality
};

inline void expect_outcome(const Analyzer& analyzer, const MarkerCase& c, float confidence) {
  std::optional<DataProfile> profile;
  if (c.key_cardinality || c.with_profile) profile = cardinality_profile(c.key_cardinality);
  const Outcome got = outcome_of(analyzer, build(c.graph), std::move(profile));
  EXPECT_EQ(got.findings, c.expected.findings);
  EXPECT_EQ(got.metrics, c.expected.metrics);
  EXPECT_EQ(got.summary, c.expected.summary);
  EXPECT_EQ(got.confidence, confidence);
}

inline std::string case_name(const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.label; }

}  // namespace dadeduzevov::testing
