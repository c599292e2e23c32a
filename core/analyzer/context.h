// The inputs of one analysis: the parsed graph and an optional measured data
// profile. Built once per call and lent read-only to each analyzer in turn.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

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
// (core/analyzer/graph_facts.h). Only that code sees inside it.
struct AnalysisCache;

// The graph and profile that every analyzer of a call reads, and what the
// first analyzer to need a fact about the graph works out for the others
// (through graph_facts(context) and its neighbours, filled on first use).
//
// Move-only: the facts describe this context's graph (the index of Custom
// nodes points at its nodes), so a copy could not share them, and a copy of
// the graph of a large pipeline is never what a caller wants. Moving keeps
// them, since what they point at moves with the graph.
//
// Not safe to share between threads while analyzers run: the facts are
// filled, unguarded, by whichever analyzer first asks, through a const
// reference. Every call builds its own context and runs its analyzers one
// after another on one thread (run_analyzers, and the Python functions, which
// hold the interpreter lock throughout). The graph and the profile must not
// change once an analyzer has read the context.
class AnalysisContext {
 public:
  AnalysisContext(PipelineIR pipeline_in, std::optional<DataProfile> data_profile_in) noexcept
      : pipeline(std::move(pipeline_in)), data_profile(std::move(data_profile_in)) {}
  AnalysisContext(AnalysisContext&&) noexcept = default;
  AnalysisContext& operator=(AnalysisContext&&) noexcept = default;

  // Forgets what analyzers have worked out, so that the next analyzer starts
  // as the first of a call does (benchmarks that time analyzers on a graph
  // parsed once).
  void reset_cache() const noexcept { cache_.reset(); }

  PipelineIR pipeline;
  std::optional<DataProfile> data_profile;

 private:
  // The one way in, for the code that fills the cache (graph_facts.cpp).
  friend AnalysisCache& cache_of(const AnalysisContext& context);

  // Owned by this context alone (it cannot be copied); a shared_ptr only for
  // the deleter it carries, since the type is complete in graph_facts.cpp alone.
  mutable std::shared_ptr<AnalysisCache> cache_;
};

static_assert(!std::is_copy_constructible_v<AnalysisContext> && !std::is_copy_assignable_v<AnalysisContext>,
              "a copy would share facts about a graph it does not hold");
static_assert(std::is_nothrow_move_constructible_v<AnalysisContext>);

}  // namespace dadeduzevov
