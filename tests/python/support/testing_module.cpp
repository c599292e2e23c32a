// _dadeduzevov_testing: a test-only extension that builds result objects
// from literal values and feeds Python values through the `results`
// conversion, so the result classes and conversions can be checked with
// findings no pipeline produces. It links its own copy of the classes, so its
// objects belong to class objects distinct from (but built by the same code
// as) those of `dadeduzevov`. Never installed.
#include <Python.h>

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "python/classes/record_type.h"
#include "python/convert.h"
#include "python/functions/chosen.h"
#include "python/guard.h"

namespace dadeduzevov::py {
namespace {

// A str (as UTF-8) or a bytes object taken byte for byte, so tests can hand
// the classes texts that are not valid UTF-8.
std::optional<std::string> read_text(PyObject* obj) {
  if (PyBytes_Check(obj)) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(obj, &data, &size) < 0) return std::nullopt;
    return std::string(data, static_cast<std::size_t>(size));
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
  if (data == nullptr) return std::nullopt;
  return std::string(data, static_cast<std::size_t>(size));
}

bool read_optional_double(PyObject* obj, std::optional<double>& out) {
  if (obj == Py_None) return true;
  const double value = PyFloat_AsDouble(obj);
  if (value == -1.0 && PyErr_Occurred()) return false;
  out = value;
  return true;
}

// (id, severity ordinal, title, description, [node, ...], recommendation or
// None, (latency, cost, percent) or None, confidence, finding type ordinal)
std::optional<Finding> read_finding(PyObject* obj) {
  PyObject *id, *title, *description, *nodes, *recommendation, *impact;
  int severity = 0, type = 0;
  float confidence = 0.0f;
  if (!PyArg_ParseTuple(obj, "OiOOOOOfi", &id, &severity, &title, &description, &nodes, &recommendation,
                        &impact, &confidence, &type)) {
    return std::nullopt;
  }
  if (severity < 0 || severity > 4 || type < 0 || type > 6) {
    PyErr_SetString(PyExc_ValueError, "severity or finding type ordinal out of range");
    return std::nullopt;
  }
  Finding finding;
  auto id_text = read_text(id), title_text = read_text(title), description_text = read_text(description);
  if (!id_text || !title_text || !description_text) return std::nullopt;
  finding.id = FindingString(std::move(*id_text));
  finding.severity = static_cast<RiskSeverity>(severity);
  finding.finding_type = static_cast<FindingType>(type);
  finding.title = FindingString(std::move(*title_text));
  finding.description = FindingString(std::move(*description_text));
  finding.confidence = confidence;
  Ref iterator = Ref::steal(PyObject_GetIter(nodes));
  if (!iterator) return std::nullopt;
  while (Ref node = Ref::steal(PyIter_Next(iterator.get()))) {
    auto text = read_text(node.get());
    if (!text) return std::nullopt;
    finding.affected_nodes.push_back(std::move(*text));
  }
  if (PyErr_Occurred()) return std::nullopt;
  if (recommendation != Py_None) {
    auto text = read_text(recommendation);
    if (!text) return std::nullopt;
    finding.recommendation.emplace(std::move(*text));
  }
  if (impact != Py_None) {
    PyObject *latency, *cost, *percent;
    if (!PyArg_ParseTuple(impact, "OOO", &latency, &cost, &percent)) return std::nullopt;
    Impact values;
    if (!read_optional_double(latency, values.latency_multiplier) ||
        !read_optional_double(cost, values.cost_delta_monthly) ||
        !read_optional_double(percent, values.affected_records_percent)) {
      return std::nullopt;
    }
    finding.estimated_impact = values;
  }
  return finding;
}

// make_result(analyzer_name, version, [finding, ...], [(metric, value), ...],
//             summary, confidence) -> PyAnalysisResult
PyObject* make_result(PyObject*, PyObject* args) noexcept {
  return guarded([&]() -> PyObject* {
    PyObject *name, *version, *findings, *metrics, *summary;
    float confidence = 0.0f;
    if (!PyArg_ParseTuple(args, "OOOOOf", &name, &version, &findings, &metrics, &summary, &confidence)) {
      return nullptr;
    }
    AnalysisResult result;
    auto name_text = read_text(name), version_text = read_text(version), summary_text = read_text(summary);
    if (!name_text || !version_text || !summary_text) return nullptr;
    result.analyzer_name = std::move(*name_text);
    result.version = std::move(*version_text);
    result.summary = std::move(*summary_text);
    result.confidence = confidence;
    Ref iterator = Ref::steal(PyObject_GetIter(findings));
    if (!iterator) return nullptr;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
      auto finding = read_finding(item.get());
      if (!finding) return nullptr;
      result.findings.push_back(std::move(*finding));
    }
    if (PyErr_Occurred()) return nullptr;
    iterator = Ref::steal(PyObject_GetIter(metrics));
    if (!iterator) return nullptr;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
      PyObject* key;
      double value = 0.0;
      if (!PyArg_ParseTuple(item.get(), "Od", &key, &value)) return nullptr;
      auto key_text = read_text(key);
      if (!key_text) return nullptr;
      result.metrics.set_copy(*key_text, value);
    }
    if (PyErr_Occurred()) return nullptr;
    return convert_analysis_result(std::move(result)).release();
  });
}

// round_trip(results) -> a new list of new PyAnalysisResult objects
PyObject* round_trip(PyObject*, PyObject* results) noexcept {
  return guarded([&]() -> PyObject* {
    auto values = extract_results(results);
    if (!values) return nullptr;
    return convert_analysis_results(std::move(*values)).release();
  });
}

// finding_types(result) -> [finding type ordinal, ...] as read back from Python
PyObject* finding_types(PyObject*, PyObject* result) noexcept {
  return guarded([&]() -> PyObject* {
    auto value = extract_analysis_result(result);
    if (!value) return nullptr;
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return nullptr;
    for (const Finding& finding : value->findings) {
      Ref type = Ref::steal(PyLong_FromLong(static_cast<long>(finding.finding_type)));
      if (!type || PyList_Append(list.get(), type.get()) < 0) return nullptr;
    }
    return list.release();
  });
}

// True when `cls` is the PyAnalysisResult class of the module under test:
// built from the same code as ours, so its instances share our layout.
bool is_module_result_class(PyObject* cls) {
  if (!PyType_Check(cls)) return false;
  Ref module = Ref::steal(PyObject_GetAttrString(cls, "__module__"));
  Ref name = Ref::steal(PyObject_GetAttrString(cls, "__name__"));
  Ref size = Ref::steal(PyObject_GetAttrString(cls, "__basicsize__"));
  if (!module || !name || !size) return false;
  return PyUnicode_Check(module.get()) && PyUnicode_Check(name.get()) &&
         PyUnicode_CompareWithASCIIString(module.get(), "dadeduzevov") == 0 &&
         PyUnicode_CompareWithASCIIString(name.get(), "PyAnalysisResult") == 0 &&
         PyLong_AsSsize_t(size.get()) == static_cast<Py_ssize_t>(sizeof(Record<AnalysisResult>));
}

// adopt(cls, result) -> a copy of `result` (one of our PyAnalysisResult
// objects) as an instance of `cls`, the module's own PyAnalysisResult class,
// so that findings no pipeline produces reach the module's functions.
PyObject* adopt(PyObject*, PyObject* args) noexcept {
  return guarded([&]() -> PyObject* {
    PyObject *cls, *result;
    if (!PyArg_ParseTuple(args, "OO", &cls, &result)) return nullptr;
    if (!is_module_result_class(cls)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "adopt() needs dadeduzevov.PyAnalysisResult");
      return nullptr;
    }
    auto value = extract_analysis_result(result);
    if (!value) return nullptr;
    return make_record(reinterpret_cast<PyTypeObject*>(cls), std::move(*value)).release();
  });
}

// throw_inside_guard(kind) lets a C++ exception escape inside guarded(), as a
// broken invariant would: "logic" a std::logic_error, "alloc" a failed
// allocation, "pending" a std::logic_error while a Python error is already
// set, anything else an exception that is no std::exception.
PyObject* throw_inside_guard(PyObject*, PyObject* kind) noexcept {
  return guarded([&]() -> PyObject* {
    const auto text = read_text(kind);
    if (!text) return nullptr;
    if (*text == "logic") throw std::logic_error("broken invariant: test");
    if (*text == "alloc") throw std::bad_alloc();
    if (*text == "pending") {
      PyErr_SetString(PyExc_ValueError, "set before the fault");
      throw std::logic_error("broken invariant: pending");
    }
    throw 42;
  });
}

// An analyzer that appends its name to a Python list when it runs, then
// reports an error or an empty result.
class StubAnalyzer final : public Analyzer {
 public:
  StubAnalyzer(std::string name, bool fails, PyObject* ran)
      : name_(std::move(name)), fails_(fails), ran_(ran) {}
  std::string_view name() const override { return name_; }
  std::uint32_t priority() const override { return 0; }
  Result<AnalysisResult> analyze(const AnalysisContext&) const override {
    Ref text = Ref::steal(PyUnicode_FromString(name_.c_str()));
    if (!text || PyList_Append(ran_, text.get()) < 0) {
      throw std::runtime_error("cannot log the run");
    }
    if (fails_) return Error{name_ + " broke"};
    AnalysisResult result;
    result.analyzer_name = name_;
    return result;
  }

 private:
  std::string name_;
  bool fails_;
  PyObject* ran_;  // borrowed from the call
};

// run_chosen([(name, fails), ...], named, ran) -> [result analyzer name, ...]
// Runs stub analyzers through the chosen-analyzer run loop; each appends its
// name to the list `ran` when it runs.
PyObject* run_chosen_stubs(PyObject*, PyObject* args) noexcept {
  return guarded([&]() -> PyObject* {
    PyObject *steps, *ran;
    int named = 0;
    if (!PyArg_ParseTuple(args, "OpO!", &steps, &named, &PyList_Type, &ran)) return nullptr;
    AnalyzerSet analyzers;
    Ref iterator = Ref::steal(PyObject_GetIter(steps));
    if (!iterator) return nullptr;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
      PyObject* name;
      int fails = 0;
      if (!PyArg_ParseTuple(item.get(), "Op", &name, &fails)) return nullptr;
      auto text = read_text(name);
      if (!text) return nullptr;
      analyzers.push_back(std::make_unique<StubAnalyzer>(std::move(*text), fails != 0, ran));
    }
    if (PyErr_Occurred()) return nullptr;
    Ref names = Ref::steal(PyList_New(0));
    if (!names) return nullptr;
    const AnalysisContext context{PipelineIR::create("stub"), std::nullopt};
    const bool ok = run_chosen(context, std::move(analyzers), named ? FailureText::Named : FailureText::Bare,
                               [&](AnalysisResult&& result) {
                                 Ref name = Ref::steal(PyUnicode_FromString(result.analyzer_name.c_str()));
                                 return name && PyList_Append(names.get(), name.get()) == 0;
                               });
    return ok ? names.release() : nullptr;
  });
}

PyMethodDef kFunctions[] = {
    {"run_chosen", &run_chosen_stubs, METH_VARARGS, nullptr},
    {"make_result", &make_result, METH_VARARGS, nullptr},
    {"round_trip", &round_trip, METH_O, nullptr},
    {"finding_types", &finding_types, METH_O, nullptr},
    {"adopt", &adopt, METH_VARARGS, nullptr},
    {"throw_inside_guard", &throw_inside_guard, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT, "_dadeduzevov_testing", nullptr, 0, kFunctions, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace dadeduzevov::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__dadeduzevov_testing(void) {
  return PyModuleDef_Init(&dadeduzevov::py::kModule);
}
