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

// The most entries the consecutive-shuffle list may hold. Beam ids repeat and
// every shuffle pairs with every downstream shuffle bearing a successor id, so
// the list grows with the square of the repeats: a few megabytes of repeated
// GroupByKey lines would otherwise ask for gigabytes.
inline constexpr std::size_t kConsecutiveShuffleLimit = 100'000;

class ShuffleAnalyzer final : public Analyzer {
 public:
  std::string_view name() const override { return "ShuffleAnalyzer"; }
  std::uint32_t priority() const override { return 3; }
  // An error only when the consecutive-shuffle list would exceed
  // kConsecutiveShuffleLimit entries.
  Result<AnalysisResult> analyze(const AnalysisContext& context) const override;

  // GroupByKey, CoGroupByKey and CombinePerKey nodes, in node order.
  static std::vector<const TransformNode*> find_shuffle_operations(const PipelineIR& ir);

  // For each of `shuffles` (nodes of `ir`) in order, and each shuffle node
  // among its downstream nodes in node order, the shuffle then that node;
  // then sorted stably by the in-degree of each entry's id. An error, found
  // before anything is listed, when the list would exceed `limit` entries.
  static Result<std::vector<const TransformNode*>> find_consecutive_shuffles(
      const PipelineIR& ir, std::span<const TransformNode* const> shuffles,
      std::size_t limit = kConsecutiveShuffleLimit);
};

}  // namespace dadeduzevov
