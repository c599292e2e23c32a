// The six graph functions: each parses `code` (its only parameter) with a
// fresh Beam parser and answers from the graph alone, without any analyzer.
// A parse failure raises RuntimeError with the parser's message, except in
// validate_pipeline_syntax, which answers False.
#pragma once

#include "python/args.h"
#include "python/ref.h"

namespace dadeduzevov::py {

Ref parse_pipeline(const Arguments& args);                 // PyPipelineIR
Ref get_pipeline_summary(const Arguments& args);           // PyPipelineSummary
Ref get_pipeline_stats(const Arguments& args);             // PyPipelineStats
Ref get_node_types_in_pipeline(const Arguments& args);     // dict: debug text -> count
Ref get_pipeline_complexity_score(const Arguments& args);  // float
Ref validate_pipeline_syntax(const Arguments& args);       // bool

}  // namespace dadeduzevov::py
