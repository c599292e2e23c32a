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

struct PipelineValue {
  std::string id;
  std::string name;
  std::vector<TransformNodeValue> nodes;
  std::vector<EdgeValue> edges;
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

// The Python view of a whole graph: id and name, every node converted in
// order, every edge reduced to its (from, to) pair. Metadata is dropped.
PipelineValue convert_pipeline(PipelineIR&& pipeline);

// Fresh Python objects (an empty Ref with the error set on failure). Found by
// argument-dependent lookup from the list conversion of record_type.h.
Ref to_python(const TransformNodeValue& node);
Ref to_python(const EdgeValue& edge);

}  // namespace dadeduzevov::py
