// PyImpact: an estimated impact, three optional 64-bit floats. The only class
// Python may construct; it is still final and read-only.
#include "python/classes/record_type.h"
#include "python/classes/result_classes.h"

namespace dadeduzevov::py {
namespace {

PyGetSetDef kGetters[] = {
    {"latency_multiplier", &get<Impact, &Impact::latency_multiplier>, nullptr, nullptr, nullptr},
    {"cost_delta_monthly", &get<Impact, &Impact::cost_delta_monthly>, nullptr, nullptr, nullptr},
    {"affected_records_percent", &get<Impact, &Impact::affected_records_percent>, nullptr,
     nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, dealloc_slot<Impact>()},
    {Py_tp_getset, kGetters},
    {0, nullptr},
};

PyType_Spec kSpec = record_spec<Impact>("dadeduzevov.PyImpact", kSlots);

}  // namespace

PyTypeObject* impact_type() noexcept { return lazy_type<kSpec>(); }

}  // namespace dadeduzevov::py
