// PyAnalysisResult: one analyzer's result, read-only. Lists and the metrics
// dict are built afresh on every read, so changing them changes nothing here.
#include <cstdint>
#include <string>

#include "core/support/format.h"
#include "python/classes/record_type.h"
#include "python/classes/result_classes.h"
#include "python/convert.h"

namespace dadeduzevov::py {
namespace {

// The wrapped AnalysisResult of self; every getter, method and the repr below read it through here
// and never change it.
const AnalysisResult& result_of(PyObject* self) noexcept { return value_of<AnalysisResult>(self); }

// A new list of new PyFinding objects for the findings that `keep` accepts,
// in stored order.
template <class Keep>
PyObject* finding_list(PyObject* self, Keep keep) noexcept {
  // Any failure returns nullptr with the Python error set, and the partly filled list is released
  // by its Ref rather than handed out.
  return guarded([&]() -> PyObject* {
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return nullptr;
    for (const Finding& finding : result_of(self).findings) {
      if (!keep(finding)) continue;
      Ref item = convert_finding(finding);
      // PyList_Append takes its own reference, so `item` is still released by its Ref at the end
      // of each pass; a failed append drops the whole list.
      if (!item || PyList_Append(list.get(), item.get()) < 0) return nullptr;
    }
    return list.release();
  });
}

PyObject* get_findings(PyObject* self, void*) noexcept {
  // A predicate that keeps everything, so `findings` is every finding in stored order, as a new
  // list on each read.
  return finding_list(self, [](const Finding&) { return true; });
}

PyObject* get_metrics(PyObject* self, void*) noexcept {
  return guarded([&]() -> PyObject* {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return nullptr;
    // Keys go in the order `metrics` iterates; if two entries shared a name, PyDict_SetItem would
    // keep the later value.
    for (const auto& [name, value] : result_of(self).metrics) {
      // The name is a view of UTF-8 text, made into a str without a copy on the way.
      Ref key = Ref::steal(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
      Ref number = to_python(value);
      // PyDict_SetItem does not steal either reference, so key and number are released by their
      // Refs after each pass.
      if (!key || !number || PyDict_SetItem(dict.get(), key.get(), number.get()) < 0) {
        return nullptr;
      }
    }
    return dict.release();
  });
}

PyObject* critical_findings(PyObject* self, PyObject*) noexcept {
  // Exact match on the severity, so a High finding is not listed here; high_findings does the same
  // for High only.
  return finding_list(self, [](const Finding& f) { return f.severity == RiskSeverity::Critical; });
}

PyObject* high_findings(PyObject* self, PyObject*) noexcept {
  return finding_list(self, [](const Finding& f) { return f.severity == RiskSeverity::High; });
}

PyObject* total_score(PyObject* self, PyObject*) noexcept {
  return guarded([&] {
    // An unsigned 32-bit sum: it wraps rather than grows.
    std::uint32_t total = 0;
    // An empty findings list gives 0; each finding adds score(severity) once.
    for (const Finding& finding : result_of(self).findings) total += score(finding.severity);
    return to_python(total).release();
  });
}

PyObject* finding_count(PyObject* self, PyObject*) noexcept {
  // The size is widened to 64 bits before conversion, so any count the vector can hold fits.
  return guarded(
      [&] { return to_python(static_cast<std::uint64_t>(result_of(self).findings.size())).release(); });
}

// The names are inserted unescaped, e.g. two findings from analyzer x version 1 give
// "AnalysisResult(analyzer='x', version='1', findings=2, confidence=...)".
PyObject* result_repr(PyObject* self) noexcept {
  return guarded([&] {
    const AnalysisResult& result = result_of(self);
    std::string text = "AnalysisResult(analyzer='";
    text += result.analyzer_name;
    text += "', version='";
    text += result.version;
    text += "', findings=";
    text += std::to_string(result.findings.size());
    text += ", confidence=";
    append_plain(text, result.confidence);
    text += ')';
    return to_python(text).release();
  });
}

// Every setter is nullptr, so assigning any of these attributes raises AttributeError; the
// all-null entry ends the table.
PyGetSetDef kGetters[] = {
    {"analyzer_name", &get<AnalysisResult, &AnalysisResult::analyzer_name>, nullptr, nullptr, nullptr},
    {"version", &get<AnalysisResult, &AnalysisResult::version>, nullptr, nullptr, nullptr},
    {"findings", &get_findings, nullptr, nullptr, nullptr},
    {"metrics", &get_metrics, nullptr, nullptr, nullptr},
    {"summary", &get<AnalysisResult, &AnalysisResult::summary>, nullptr, nullptr, nullptr},
    {"confidence", &get<AnalysisResult, &AnalysisResult::confidence>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// METH_NOARGS methods receive only self; the all-null entry ends the table.
PyMethodDef kMethods[] = {
    {"critical_findings", &critical_findings, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("critical_findings")},
    {"high_findings", &high_findings, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("high_findings")},
    {"total_score", &total_score, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("total_score")},
    {"finding_count", &finding_count, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("finding_count")},
    kReduceEx,
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, dealloc_slot<AnalysisResult>()},
    {Py_tp_repr, reinterpret_cast<void*>(&result_repr)},
    {Py_tp_getset, kGetters},
    {Py_tp_methods, kMethods},
    {0, nullptr},
};

// PyType_FromSpec splits the dotted name, so the class shows module 'dadeduzevov' and name
// 'PyAnalysisResult'.
PyType_Spec kSpec = record_spec<AnalysisResult>("dadeduzevov.PyAnalysisResult", kSlots);

}  // namespace

PyTypeObject* analysis_result_type() noexcept { return lazy_type<kSpec>(); }

}  // namespace dadeduzevov::py
