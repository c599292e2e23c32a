// Node tallies and text tests that several Beam analyzers share: the kinds
// of node they count are taken in one pass over the graph (GraphFacts), and
// the keyword tests on lower-cased names lower-case into one reused buffer.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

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

// Keyword tests on texts lower-cased with full Unicode lower-casing.
// Not thread-safe: one per analysis.
class LowerCaseSearch {
 public:
  // Whether `text`, lower-cased, contains one of `needles` (lower-case).
  bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles);

 private:
  std::string lowered_;
};

}  // namespace dadeduzevov
