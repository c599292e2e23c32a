// ShuffleAnalyzer: reports every shuffle-producing step (GroupByKey,
// CoGroupByKey, CombinePerKey) of a Beam pipeline as a numbered stage and
// flags shuffle steps that follow each other directly. Reads the graph only
// and holds no configuration; third of the Beam analyzers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"

namespace dadeduzevov {

// The most entries of the consecutive-shuffle list that its finding names as
// affected nodes. Beam ids repeat and every shuffle pairs with every
// downstream shuffle bearing a successor id, so the list grows with the
// square of the repeats: a few megabytes of repeated GroupByKey lines would
// make it gigabytes. The list is counted, never built; only its first entries
// are listed, and the finding says how many it leaves out.
inline constexpr std::size_t kConsecutiveShuffleLimit = 100'000;

// The consecutive-shuffle list, as far as it is listed.
struct ConsecutiveShuffles {
  std::uint64_t entries = 0;                // length of the whole list, two per pair
  std::vector<const TransformNode*> first;  // its first min(entries, limit) entries
};

class ShuffleAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "ShuffleAnalyzer"; }
  std::uint32_t priority() const override { return 3; }
  // Never an error.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // GroupByKey, CoGroupByKey and CombinePerKey nodes, in node order.
  static std::vector<const TransformNode*> find_shuffle_operations(const PipelineIR& ir);

  // The list of, for each of `shuffles` (nodes of `ir`) in order and each
  // shuffle node among its downstream nodes in node order, the shuffle then
  // that node; sorted stably by the in-degree of each entry's id. Its length
  // and its first `limit` entries; the work is bounded by the size of the
  // graph and `limit`, however long the list.
  static ConsecutiveShuffles find_consecutive_shuffles(const PipelineIR& ir,
                                                       std::span<const TransformNode* const> shuffles,
                                                       std::size_t limit = kConsecutiveShuffleLimit);
};

}  // namespace dadeduzevov
