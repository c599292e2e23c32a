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
#include <string>
#include <utility>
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

// Reads an `analyzer_names` argument: any sequence of str, as UTF-8 texts in
// iteration order. Refused like a `results` argument, each element that is
// not a str with "'{}' object is not an instance of 'str'"; a lone surrogate
// raises the interpreter's UnicodeEncodeError. No argument note, as above.
std::optional<std::vector<std::string>> extract_texts(PyObject* obj);

// Reads a sequence of `results` sequences (a str refused at either level),
// each converted as by extract_results.
std::optional<std::vector<std::vector<AnalysisResult>>> extract_result_sets(PyObject* obj);

// True if `obj` may be read as a list argument: anything with the sequence
// protocol, or registered as a collections.abc.Sequence, but a str.
// Otherwise false with the TypeError set.
bool check_list_argument(PyObject* obj);

// The elements of a list argument, each read by `extract` (which returns
// std::optional<T>, nullopt with the error set), in iteration order.
template <class T, class Extract>
std::optional<std::vector<T>> extract_sequence(PyObject* obj, Extract extract) {
  if (!check_list_argument(obj)) return std::nullopt;
  std::vector<T> values;
  Ref iterator = Ref::steal(PyObject_GetIter(obj));
  if (!iterator) return std::nullopt;
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    std::optional<T> value = extract(item.get());
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  if (PyErr_Occurred()) return std::nullopt;
  return values;
}

}  // namespace dadeduzevov::py
