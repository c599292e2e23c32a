// FrameworkParser: the shape the Flink and Spark parsers share. Each is a
// stateless type whose one operation turns a job's source text into a graph
// or one error message. Callers name the parser they want; nothing
// dispatches through this, so it is a concept rather than a base class.
#pragma once

#include <concepts>
#include <string_view>

#include "core/ir/pipeline.h"
#include "core/support/result.h"

namespace dadeduzevov {

template <class P>
concept FrameworkParser = requires(const P& parser, std::string_view code) {
  { parser.parse(code) } -> std::same_as<Result<PipelineIR>>;
};

}  // namespace dadeduzevov
