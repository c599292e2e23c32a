// The result set operations: filter findings by severity, drop repeated
// finding ids, compare two result lists by their finding ids, search finding
// texts, and merge several result lists by analyzer name. Each works on deep
// copies of its `results` arguments and returns new objects; none runs an
// analyzer. Each reads its arguments by position in its table row.
#pragma once

#include "python/args.h"
#include "python/ref.h"

namespace dadeduzevov::py {

Ref filter_findings_by_severity(const Arguments& args);  // (results, min_severity)
Ref deduplicate_findings(const Arguments& args);         // (results)
Ref compare_results(const Arguments& args);              // (old_results, new_results)
Ref search_findings(const Arguments& args);              // (results, query)
Ref merge_results(const Arguments& args);                // (result_sets)

}  // namespace dadeduzevov::py
