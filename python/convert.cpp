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

Ref convert_finding(const Finding& finding) {
  Finding copy = finding;
  copy.finding_type = FindingType{};
  return make_record(finding_type(), std::move(copy));
}

Ref convert_analysis_result(const AnalysisResult& result) {
  return convert_analysis_result(AnalysisResult(result));
}

Ref convert_analysis_result(AnalysisResult&& result) {
  drop_finding_types(result);
  return make_record(analysis_result_type(), std::move(result));
}

Ref convert_analysis_results(std::vector<AnalysisResult> results) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(results.size())));
  if (!list) return list;
  for (std::size_t i = 0; i < results.size(); ++i) {
    Ref item = convert_analysis_result(std::move(results[i]));
    if (!item) return {};
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

std::optional<AnalysisResult> extract_analysis_result(PyObject* obj) {
  PyTypeObject* type = analysis_result_type();
  if (type == nullptr) return std::nullopt;
  if (!PyObject_TypeCheck(obj, type)) {
    raise_not_an_instance(obj, "PyAnalysisResult");
    return std::nullopt;
  }
  return value_of<AnalysisResult>(obj);
}

bool check_list_argument(PyObject* obj) {
  if (PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
    return false;
  }
  if (!PySequence_Check(obj)) {
    raise_not_an_instance(obj, "Sequence");
    return false;
  }
  return true;
}

std::optional<std::vector<AnalysisResult>> extract_results(PyObject* obj) {
  return extract_sequence<AnalysisResult>(obj, &extract_analysis_result);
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
