// The classes that carry a parsed pipeline and figures about it into Python:
// PyTransformNode, PyPipelineIR, PyAnalyzerInfo, PyPipelineSummary and
// PyPipelineStats. Each holds one of the plain values below, filled once by
// the function that computes it; its getters build fresh Python objects on
// every read. Each class object is created on first use and kept for the life
// of the process; each accessor returns it borrowed, or nullptr with the
// Python error set if it cannot be created.
#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ir/pipeline.h"
#include "python/ref.h"

namespace dadeduzevov::py {

// A node as Python sees it: its type as debug text, no properties.
struct TransformNodeValue {
  std::string id;
  std::string name;
  std::string node_type;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> annotations;
  std::optional<std::uint64_t> line_number;
};

// An edge without its collection label; read as a (from, to) tuple.
struct EdgeValue {
  std::string from;
  std::string to;
};

// The parsed graph itself: its nodes and edges become Python values only when
// read, so a large pipeline is held once, in the graph's compact form, rather
// than again as a copy of every text. The source and sink queries test each
// node's type text; whether it holds either word is worked out once, since
// keeping the texts would cost more than the graph.
struct PipelineValue {
  static constexpr std::uint8_t kHoldsSource = 1;
  static constexpr std::uint8_t kHoldsSink = 2;

  std::string id;
  std::string name;
  PipelineIR graph;
  std::vector<std::uint8_t> type_words;  // per node: kHoldsSource | kHoldsSink
};

struct AnalyzerInfoValue {
  std::string name;
  std::string version;
  std::uint32_t priority = 0;
};

struct PipelineSummaryValue {
  std::string name;
  std::uint64_t node_count = 0;
  std::uint64_t edge_count = 0;
  std::uint64_t source_count = 0;
  std::uint64_t sink_count = 0;
  double complexity = 0.0;
};

struct PipelineStatsValue {
  std::uint64_t total_nodes = 0;
  std::uint64_t total_edges = 0;
  std::uint64_t source_count = 0;
  std::uint64_t sink_count = 0;
  double avg_node_inputs = 0.0;
  double avg_node_outputs = 0.0;
  std::uint64_t max_depth = 0;
};

PyTypeObject* transform_node_type() noexcept;
PyTypeObject* pipeline_ir_type() noexcept;
PyTypeObject* analyzer_info_type() noexcept;
PyTypeObject* pipeline_summary_type() noexcept;
PyTypeObject* pipeline_stats_type() noexcept;

// The Python view of a core node: every field copied but `properties`, the
// type as its debug text.
TransformNodeValue convert_transform_node(const TransformNode& node);

// The Python view of a whole graph: id and name, nodes converted in order on
// each read, edges read as (from, to) pairs.
PipelineValue convert_pipeline(PipelineIR&& pipeline);

// Fresh Python objects (an empty Ref with the error set on failure). Found by
// argument-dependent lookup from the list conversion of record_type.h.
Ref to_python(const TransformNodeValue& node);
Ref to_python(const EdgeValue& edge);

}  // namespace dadeduzevov::py
