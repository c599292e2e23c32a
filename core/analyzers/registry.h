// The only place that lists analyzers: each call builds a new set, in
// registry order, which is also run order and result order. Analyzers that
// take rules get their own copy of their section, so a set never refers to
// the RulesConfig it was built from, and may be kept and run again (the
// module keeps one set per framework for calls without rules).
#pragma once

#include <span>
#include <string>

#include "core/analyzer/analyzer.h"
#include "core/rules/rules.h"

namespace dadeduzevov {

// The Beam set.
AnalyzerSet create_analyzers(const RulesConfig& rules);

// The Spark set.
AnalyzerSet create_spark_analyzers(const RulesConfig& rules);

// The Flink set; it takes no rules.
AnalyzerSet create_flink_analyzers();

// The analyzers of the Beam set whose name equals one of `names` (same bytes,
// case-sensitive), in registry order, each at most once. Names that match
// nothing are ignored.
AnalyzerSet create_analyzers_by_names(std::span<const std::string> names, const RulesConfig& rules);

}  // namespace dadeduzevov
