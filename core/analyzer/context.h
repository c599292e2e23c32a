// The inputs of one analysis: the parsed graph and an optional measured data
// profile. Built once per call and lent read-only to each analyzer in turn.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "core/ir/pipeline.h"

namespace dadeduzevov {

// Field order is also the element order of the profile's JSON array form.
// Every field starts absent, so a profile names only what was measured:
// DataProfile{.key_cardinality = 500}.
struct DataProfile {
  std::optional<double> estimated_throughput_per_sec = std::nullopt;
  std::optional<std::size_t> average_element_size_bytes = std::nullopt;
  std::optional<std::size_t> key_cardinality = std::nullopt;
  std::optional<double> estimated_state_size_gb = std::nullopt;
};

// What analyzers work out about the graph for the analyzers after them
// (core/analyzers/graph_facts.h).
struct AnalysisCache;

struct AnalysisContext {
  PipelineIR pipeline;
  std::optional<DataProfile> data_profile;
  // Filled on first use; the graph must not change once an analyzer has run.
  mutable std::shared_ptr<AnalysisCache> cache = nullptr;
};

}  // namespace dadeduzevov
