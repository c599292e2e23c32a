// Result scoring and ranking: risk and quality scores, severity counts, a
// snapshot, prioritised findings, fix recommendations, and per-analyzer
// performance and ranking. Each takes one `results` argument, works on a
// deep copy of it and returns a float or new record objects; none runs an
// analyzer.
#pragma once

#include "python/args.h"
#include "python/ref.h"

namespace dadeduzevov::py {

Ref prioritize_findings(const Arguments& args);
Ref calculate_risk_score(const Arguments& args);
Ref get_severity_summary(const Arguments& args);
Ref create_result_snapshot(const Arguments& args);
Ref calculate_quality_score(const Arguments& args);
Ref get_fix_recommendations(const Arguments& args);
Ref get_analyzer_performance(const Arguments& args);
Ref rank_analyzers_by_impact(const Arguments& args);

}  // namespace dadeduzevov::py
