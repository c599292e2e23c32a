// PyImpact: an estimated impact, three optional 64-bit floats. The only class
// Python may construct; it is still final and read-only.
#include <optional>
#include <string>

#include "core/support/format.h"
#include "python/classes/record_type.h"
#include "python/classes/result_classes.h"

namespace dadeduzevov::py {
namespace {

// "None" or "Some(<repr form>)": the repr form always shows a fraction or an
// exponent (1.5, 100.0, 1e-5), so the kind of number stays visible.
void append_optional(std::string& text, const char* name, const std::optional<double>& value) {
  text += name;
  text += '=';
  if (value) {
    text += "Some(";
    text += format_repr(*value);
    text += ')';
  } else {
    text += "None";
  }
}

PyObject* impact_repr(PyObject* self) noexcept {
  return guarded([&] {
    const Impact& impact = value_of<Impact>(self);
    std::string text = "Impact(";
    append_optional(text, "latency_multiplier", impact.latency_multiplier);
    text += ", ";
    append_optional(text, "cost_delta_monthly", impact.cost_delta_monthly);
    text += ", ";
    append_optional(text, "affected_records_percent", impact.affected_records_percent);
    text += ')';
    return to_python(text).release();
  });
}

PyGetSetDef kGetters[] = {
    {"latency_multiplier", &get<Impact, &Impact::latency_multiplier>, nullptr, nullptr, nullptr},
    {"cost_delta_monthly", &get<Impact, &Impact::cost_delta_monthly>, nullptr, nullptr, nullptr},
    {"affected_records_percent", &get<Impact, &Impact::affected_records_percent>, nullptr,
     nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, dealloc_slot<Impact>()},
    {Py_tp_repr, reinterpret_cast<void*>(&impact_repr)},
    {Py_tp_getset, kGetters},
    {0, nullptr},
};

PyType_Spec kSpec = record_spec<Impact>("dadeduzevov.PyImpact", kSlots);

}  // namespace

PyTypeObject* impact_type() noexcept { return lazy_type<kSpec>(); }

}  // namespace dadeduzevov::py
