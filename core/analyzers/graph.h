// GraphAnalyzer: judges the shape of the pipeline graph - cycles, depth,
// fan-in and fan-out, a complexity score, and ParDo steps that could be fused
// with the ParDo after them. Reads the graph only (never the data profile)
// and holds no configuration; first of the Beam analyzers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/ir/graph_index.h"

namespace dadeduzevov {

class GraphAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "GraphAnalyzer"; }
  std::uint32_t priority() const override { return 1; }
  // Never an error. Past the depth walks' step budget (a graph built to make
  // them quadratic) the depth is a lower bound and the summary says so.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // Names (not ids) of the ParDo nodes, in node order, whose id has exactly one
  // outgoing edge and leads to a ParDo node.
  static std::vector<std::string> find_fusion_candidates(const PipelineIR& ir, const GraphIndex& index);

  // (n + e + 1.5 depth + 0.5 fan_in + 0.5 fan_out) / (n + 1) * 100.
  static double complexity_score(std::size_t nodes, std::size_t edges, std::size_t depth, std::size_t fan_in,
                                 std::size_t fan_out);
};

}  // namespace dadeduzevov
