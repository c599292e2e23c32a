// PyAnalyzerInfo: one Beam analyzer as get_available_analyzers lists it.
#include <fmt/format.h>

#include "python/classes/pipeline_classes.h"
#include "python/classes/record_type.h"

namespace dadeduzevov::py {
namespace {

using Info = AnalyzerInfoValue;

// Texts are inserted unescaped, e.g. "AnalyzerInfo(name='a', version='1', priority=3)".
PyObject* info_repr(PyObject* self) noexcept {
  return guarded([&] {
    const Info& info = value_of<Info>(self);
    return to_python(fmt::format("AnalyzerInfo(name='{}', version='{}', priority={})", info.name,
                                 info.version, info.priority))
        .release();
  });
}

// No setters, so name, version and priority are read-only; the all-null entry ends the table.
PyGetSetDef kGetters[] = {
    {"name", &get<Info, &Info::name>, nullptr, nullptr, nullptr},
    {"version", &get<Info, &Info::version>, nullptr, nullptr, nullptr},
    {"priority", &get<Info, &Info::priority>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, dealloc_slot<Info>()},
    {Py_tp_repr, reinterpret_cast<void*>(&info_repr)},
    {Py_tp_getset, kGetters},
    {Py_tp_methods, kRecordMethods},
    {0, nullptr},
};

// The dotted name gives the class module 'dadeduzevov' and name 'PyAnalyzerInfo'.
PyType_Spec kSpec = record_spec<Info>("dadeduzevov.PyAnalyzerInfo", kSlots);

}  // namespace

PyTypeObject* analyzer_info_type() noexcept { return lazy_type<kSpec>(); }

}  // namespace dadeduzevov::py
