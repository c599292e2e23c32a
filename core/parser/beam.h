// BeamPipelineParser: turns the source text of a Beam Python SDK pipeline
// into a PipelineIR without running it. Each recognised fact on a line
// becomes one node (a line may give several, in a fixed test order); the
// nodes are then chained in creation order. The only failure is a text with
// no Beam import anywhere in it.
//
//   auto ir = BeamPipelineParser().parse(code);
//   if (!ir.ok()) report(ir.message());  // "No Apache Beam imports detected in code"
//
// Stateless and safe to use from several threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ir/pipeline.h"
#include "core/support/lifetime_bound.h"
#include "core/support/result.h"

namespace dadeduzevov {

class BeamPipelineParser {
 public:
  Result<PipelineIR> parse(std::string_view code) const;

  // Node identifier of a name: no counter, so equal names give equal ids.
  static std::string generate_id(std::string_view name) { return make_node_id(name); }

  // The text strictly between the line's first '(' and the first ')' after
  // it, trimmed; absent when either is missing. Parentheses are not balanced.
  static std::optional<std::string_view> extract_dofn_name(
      std::string_view line DADEDUZEVOV_LIFETIME_BOUND) noexcept;
};

}  // namespace dadeduzevov
