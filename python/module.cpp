// The extension module's entry point and exec step: the only place that
// decides what the module holds and in which order it is added.
#include <Python.h>

#include "python/classes/pipeline_classes.h"
#include "python/classes/result_classes.h"
#include "python/classes/result_records.h"
#include "python/functions/table.h"
#include "python/guard.h"

namespace {

constexpr const char* kVersion = "1.2.1";
constexpr const char* kDoc =
    "Apache Beam & Dataflow pipeline analysis with risk scoring and finding prioritization";

int add_str(PyObject* module, const char* name, const char* value) {
  PyObject* text = PyUnicode_FromString(value);
  if (text == nullptr) return -1;
  const int rc = PyModule_AddObjectRef(module, name, text);
  Py_DECREF(text);
  return rc;
}

// Registration order is behaviour: classes appear on the module in this order.
using ClassAccessor = PyTypeObject* (*)() noexcept;
constexpr ClassAccessor kClasses[] = {
    &dadeduzevov::py::risk_severity_type,
    &dadeduzevov::py::impact_type,
    &dadeduzevov::py::finding_type,
    &dadeduzevov::py::analysis_result_type,
    &dadeduzevov::py::transform_node_type,
    &dadeduzevov::py::pipeline_ir_type,
    &dadeduzevov::py::analyzer_info_type,
    &dadeduzevov::py::pipeline_summary_type,
    &dadeduzevov::py::pipeline_stats_type,
    &dadeduzevov::py::severity_summary_type,
    &dadeduzevov::py::result_comparison_type,
    &dadeduzevov::py::analyzer_ranking_type,
    &dadeduzevov::py::finding_recommendation_type,
    &dadeduzevov::py::analyzer_performance_type,
    &dadeduzevov::py::prioritized_finding_type,
    &dadeduzevov::py::result_snapshot_type,
};

int add_classes(PyObject* module) {
  for (ClassAccessor accessor : kClasses) {
    PyTypeObject* type = accessor();
    if (type == nullptr || PyModule_AddType(module, type) < 0) return -1;
  }
  return 0;
}

int exec_body(PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "expected a module object");
    return -1;
  }
  if (add_str(module, "__version__", kVersion) < 0) return -1;
  if (add_str(module, "__doc__", kDoc) < 0) return -1;
  if (add_classes(module) < 0) return -1;
  if (dadeduzevov::py::add_functions(module) < 0) return -1;
  return 0;
}

int exec_module(PyObject* module) {
  return dadeduzevov::py::guarded([&] { return exec_body(module); });
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "dadeduzevov",  // m_name
    nullptr,        // m_doc: the exec step sets __doc__
    0,              // m_size: no per-module state
    nullptr,        // m_methods: functions are added by the exec step
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_dadeduzevov(void) {
  return PyModuleDef_Init(&kModule);
}
