// Conversions between the core result records and the module's result
// classes, in both directions.
//
//   Ref list = convert_analysis_results(std::move(results));    // core -> Python
//   auto back = extract_results(arg);                            // Python -> core
//   if (!back) return nullptr;   // TypeError set; the argument layer adds its note
//
// Objects hold deep copies: nothing in Python refers to a core record, and
// nothing read back from Python shares storage with the objects it came from.
// Every function needs the interpreter lock and may throw std::bad_alloc, so
// call them inside guarded(). A Python-side failure is reported as an empty
// Ref (or nullopt) with the Python error set.
#pragma once

#include <Python.h>

#include <optional>
#include <vector>

#include "core/analyzer/result.h"
#include "python/ref.h"

namespace dadeduzevov::py {

// A new PyFinding holding a copy of `finding`. Its finding type is not carried
// into Python. The rvalue form moves instead of copying.
Ref convert_finding(const Finding& finding);
Ref convert_finding(Finding&& finding);

// A new PyAnalysisResult holding a copy of `result`, its findings converted
// as by convert_finding, in order. The rvalue form moves instead of copying.
Ref convert_analysis_result(const AnalysisResult& result);
Ref convert_analysis_result(AnalysisResult&& result);

// A new list of new PyAnalysisResult objects, in the order given.
Ref convert_analysis_results(std::vector<AnalysisResult> results);

// A new list of new PyFinding objects, in the order given.
Ref convert_findings(std::vector<Finding> findings);

// A deep copy of the record inside a PyAnalysisResult; nullopt with TypeError
// "'{}' object is not an instance of 'PyAnalysisResult'" for anything else.
std::optional<AnalysisResult> extract_analysis_result(PyObject* obj);

// Reads a `results` argument: any sequence of PyAnalysisResult, taken in
// iteration order and deep-copied. A str is refused ("Can't extract `str` to
// `Vec`"), as is any element that is not a PyAnalysisResult and anything that
// neither supports the sequence protocol nor is registered as a
// collections.abc.Sequence. The error carries no argument note: the caller,
// which knows the parameter's name, adds it.
std::optional<std::vector<AnalysisResult>> extract_results(PyObject* obj);

// Reads a sequence of `results` sequences (a str refused at either level),
// each converted as by extract_results.
std::optional<std::vector<std::vector<AnalysisResult>>> extract_result_sets(PyObject* obj);

}  // namespace dadeduzevov::py
