#include "python/convert.h"

#include <utility>

#include "python/args.h"
#include "python/classes/record_type.h"
#include "python/classes/result_classes.h"

namespace dadeduzevov::py {
namespace {

// The finding type stays in the core: Python objects never expose it, so the
// stored copy carries the default rather than a value nothing can read.
void drop_finding_types(AnalysisResult& result) noexcept {
  for (Finding& finding : result.findings) finding.finding_type = FindingType{};
}

}  // namespace

Ref convert_finding(const Finding& finding) { return convert_finding(Finding(finding)); }

Ref convert_finding(Finding&& finding) {
  finding.finding_type = FindingType{};
  return make_record(finding_type(), std::move(finding));
}

Ref convert_analysis_result(const AnalysisResult& result) {
  return convert_analysis_result(AnalysisResult(result));
}

Ref convert_analysis_result(AnalysisResult&& result) {
  drop_finding_types(result);
  return make_record(analysis_result_type(), std::move(result));
}

namespace {

// A new list of what `convert` makes of each value, moved in, in order.
template <class T>
Ref convert_list(std::vector<T>& values, Ref (*convert)(T&&)) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  if (!list) return list;
  for (std::size_t i = 0; i < values.size(); ++i) {
    Ref item = convert(std::move(values[i]));
    if (!item) return {};
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

}  // namespace

Ref convert_analysis_results(std::vector<AnalysisResult> results) {
  return convert_list(results, &convert_analysis_result);
}

Ref convert_findings(std::vector<Finding> findings) { return convert_list(findings, &convert_finding); }

std::optional<AnalysisResult> extract_analysis_result(PyObject* obj) {
  PyTypeObject* type = analysis_result_type();
  if (type == nullptr) return std::nullopt;
  if (!PyObject_TypeCheck(obj, type)) {
    raise_not_an_instance(obj, "PyAnalysisResult");
    return std::nullopt;
  }
  return value_of<AnalysisResult>(obj);
}

namespace {

// True for an object that supports the sequence protocol or is registered as
// a collections.abc.Sequence; -1 with the error set if the check fails.
int is_sequence(PyObject* obj) {
  if (PySequence_Check(obj)) return 1;
  Ref abc = Ref::steal(PyImport_ImportModule("collections.abc"));
  if (!abc) return -1;
  Ref sequence = Ref::steal(PyObject_GetAttrString(abc.get(), "Sequence"));
  if (!sequence) return -1;
  return PyObject_IsInstance(obj, sequence.get());
}

}  // namespace

bool check_list_argument(PyObject* obj) {
  if (PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
    return false;
  }
  const int sequence = is_sequence(obj);
  if (sequence < 0) return false;
  if (sequence == 0) {
    raise_not_an_instance(obj, "Sequence");
    return false;
  }
  return true;
}

std::optional<std::vector<AnalysisResult>> extract_results(PyObject* obj) {
  return extract_sequence<AnalysisResult>(obj, &extract_analysis_result);
}

std::optional<std::vector<std::vector<AnalysisResult>>> extract_result_sets(PyObject* obj) {
  return extract_sequence<std::vector<AnalysisResult>>(obj, &extract_results);
}

std::optional<std::vector<std::string>> extract_texts(PyObject* obj) {
  return extract_sequence<std::string>(obj, [](PyObject* item) -> std::optional<std::string> {
    if (!PyUnicode_Check(item)) {
      raise_not_an_instance(item, "str");
      return std::nullopt;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size);
    if (utf8 == nullptr) return std::nullopt;  // UnicodeEncodeError: lone surrogates
    return std::string(utf8, static_cast<std::size_t>(size));
  });
}

}  // namespace dadeduzevov::py
