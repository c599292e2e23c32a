// Node tallies that several Beam analyzers share, taken in one pass over the
// graph (GraphFacts).
#pragma once

#include <cstddef>

namespace dadeduzevov {

struct NodeCounts {
  std::size_t shuffles = 0;
  std::size_t group_by_keys = 0;  // CoGroupByKey not included
  std::size_t combine_per_keys = 0;
  std::size_t stateful_pardos = 0;
  std::size_t side_input_pardos = 0;
  std::size_t side_output_pardos = 0;
  std::size_t windowings = 0;
};

}  // namespace dadeduzevov
