// The chosen-analyzer functions: list the Beam analyzers, or run only those
// the caller names, in registry order whatever the order of the names. Unlike
// the whole-set functions they parse and run the analyzers themselves, and
// their run stops at the first analyzer that fails instead of skipping it.
#pragma once

#include <functional>

#include "core/analyzer/analyzer.h"
#include "python/args.h"
#include "python/ref.h"

namespace dadeduzevov::py {

Ref get_available_analyzers(const Arguments& args);  // list of PyAnalyzerInfo
Ref analyze_with_analyzers(const Arguments& args);   // list of PyAnalysisResult
Ref analyze_and_format(const Arguments& args);       // JSON or text report

// How a failed analyzer is reported: "Analyzer {name} failed: {message}" or
// "Analyzer failed: {message}".
enum class FailureText { Named, Bare };

// Runs `analyzers` in order over `context`, releasing each after its run, and
// hands each result to `take` at once. The first analyzer that reports an
// error raises RuntimeError worded as `failure` says, and none after it runs;
// `take` returning false (its Python error set) stops the run too. Returns
// true when every analyzer ran and every result was taken.
bool run_chosen(const AnalysisContext& context, AnalyzerSet analyzers, FailureText failure,
                const std::function<bool(AnalysisResult&&)>& take);

}  // namespace dadeduzevov::py
