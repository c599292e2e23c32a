// The graph functions. Counts of sources and sinks test the node's variant
// here (unlike PyPipelineIR's node queries, which test its debug text), and
// the complexity is node_count + 0.5 * edge_count in 64-bit floating point.
#include "python/functions/pipeline_stats.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/parser/beam.h"
#include "python/classes/pipeline_classes.h"
#include "python/classes/record_type.h"
#include "python/errors.h"

namespace dadeduzevov::py {
namespace {

constexpr std::size_t kCode = 0;

// The graph of `code`, or nullopt with the argument's TypeError or the
// parser's RuntimeError set.
std::optional<PipelineIR> parse_code(const Arguments& args) {
  // A code argument that is not a str leaves the argument layer's TypeError set, and nothing is
  // parsed.
  const auto code = args.text(kCode);
  if (!code) return std::nullopt;
  Result<PipelineIR> ir = BeamPipelineParser().parse(*code);
  if (!ir.ok()) {
    raise_message(PyExc_RuntimeError, ir.message());
    return std::nullopt;
  }
  // The graph is moved out of the parser's result, not copied.
  return std::move(ir).value();
}

template <class T>
std::uint64_t count_of(const PipelineIR& ir) {
  // A node counts only when its node_type variant holds exactly T; its debug text plays no part
  // here.
  const auto is_t = [](const TransformNode& n) { return std::holds_alternative<T>(n.node_type); };
  // count_if yields a signed difference that is never negative, so the widening cast loses
  // nothing.
  return static_cast<std::uint64_t>(std::count_if(ir.nodes.begin(), ir.nodes.end(), is_t));
}

double complexity(const PipelineIR& ir) {
  // For 3 nodes and 2 edges this gives 3 + 0.5 * 2 = 4.0; an empty graph gives 0.0.
  return static_cast<double>(ir.nodes.size()) + 0.5 * static_cast<double>(ir.edges.size());
}

// The mean length of one label list over all nodes; 0.0 without nodes.
template <auto Labels>
double average_length(const PipelineIR& ir) {
  // Returning early keeps the division below from dividing by zero.
  if (ir.nodes.empty()) return 0.0;
  std::uint64_t total = 0;
  // Labels is a pointer to a list member; nodes with 0, 1 and 1 inputs give 2 / 3, about 0.667.
  for (const TransformNode& node : ir.nodes) total += (node.*Labels).size();
  return static_cast<double>(total) / static_cast<double>(ir.nodes.size());
}

}  // namespace

Ref parse_pipeline(const Arguments& args) {
  std::optional<PipelineIR> ir = parse_code(args);
  if (!ir) return {};
  // The parsed graph is moved into convert_pipeline, and its value becomes the new PyPipelineIR's
  // record.
  return make_record(pipeline_ir_type(), convert_pipeline(std::move(*ir)));
}

Ref get_pipeline_summary(const Arguments& args) {
  const std::optional<PipelineIR> ir = parse_code(args);
  if (!ir) return {};
  // Uses the same complexity formula as get_pipeline_complexity_score, so the two always agree for
  // one code text.
  return make_record(pipeline_summary_type(), PipelineSummaryValue{
                                                  .name = ir->name,
                                                  .node_count = ir->nodes.size(),
                                                  .edge_count = ir->edges.size(),
                                                  .source_count = count_of<transform::Source>(*ir),
                                                  .sink_count = count_of<transform::Sink>(*ir),
                                                  .complexity = complexity(*ir),
                                              });
}

Ref get_pipeline_stats(const Arguments& args) {
  const std::optional<PipelineIR> ir = parse_code(args);
  if (!ir) return {};
  // The edge count is read once and serves both total_edges and max_depth.
  const std::uint64_t edges = ir->edges.size();
  // A graph with no edges reports max_depth 1; one with 4 edges reports 4.
  return make_record(pipeline_stats_type(),
                     PipelineStatsValue{
                         .total_nodes = ir->nodes.size(),
                         .total_edges = edges,
                         .source_count = count_of<transform::Source>(*ir),
                         .sink_count = count_of<transform::Sink>(*ir),
                         .avg_node_inputs = average_length<&TransformNode::inputs>(*ir),
                         .avg_node_outputs = average_length<&TransformNode::outputs>(*ir),
                         // Not a path length: the chained graph's edge count, at least 1.
                         .max_depth = std::max<std::uint64_t>(edges, 1),
                     });
}

Ref get_node_types_in_pipeline(const Arguments& args) {
  const std::optional<PipelineIR> ir = parse_code(args);
  if (!ir) return {};
  std::unordered_map<std::string, std::uint64_t> counts;
  // Nodes whose variants share a debug text share one key, so the dict can hold fewer entries than
  // there are nodes.
  for (const TransformNode& node : ir->nodes) ++counts[debug_text(node.node_type)];
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return {};
  // Keys enter the dict in the hash map's iteration order, not in node order.
  for (const auto& [type, count] : counts) {
    Ref key = to_python(type);
    Ref value = to_python(count);
    // The first failed conversion or insertion returns an empty Ref with the Python error set, and
    // the partly filled dict is not returned.
    if (!key || !value || PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) return {};
  }
  return dict;
}

Ref get_pipeline_complexity_score(const Arguments& args) {
  const std::optional<PipelineIR> ir = parse_code(args);
  if (!ir) return {};
  return to_python(complexity(*ir));
}

Ref validate_pipeline_syntax(const Arguments& args) {
  const auto code = args.text(kCode);
  if (!code) return {};
  // The parser's message is discarded: any parse failure answers False, and only a non-str code
  // raises.
  return Ref::borrow(BeamPipelineParser().parse(*code).ok() ? Py_True : Py_False);
}

}  // namespace dadeduzevov::py
