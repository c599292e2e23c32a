// PyImpact: an estimated impact, three optional 64-bit floats. The only class
// Python may construct; it is still final and read-only.
#include <array>
#include <optional>
#include <string>

#include "core/support/format.h"
#include "python/args.h"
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

// One declaration gives the class's text signature and its argument matching.
// Argument errors name the callee "PyImpact.__new__()".
constexpr Param kParams[] = {{"latency_multiplier"}, {"cost_delta_monthly"}, {"affected_records_percent"}};
constexpr Signature kSignature{"PyImpact.__new__", kParams};

// Each value is None (absent) or anything with a float conversion; no range
// check, so negative, zero and non-finite values are kept as given.
PyObject* impact_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    Arguments matched(kSignature);
    if (!match_tuple(matched, args, kwargs)) return nullptr;
    std::array<std::optional<double>, std::size(kParams)> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
      PyObject* value = matched.get(i);
      if (value == Py_None) continue;
      const double number = PyFloat_AsDouble(value);
      if (number == -1.0 && PyErr_Occurred()) {
        matched.note_failure(i);
        return nullptr;
      }
      values[i] = number;
    }
    return make_record(type, Impact{values[0], values[1], values[2]}).release();
  });
}

PyGetSetDef kGetters[] = {
    {"latency_multiplier", &get<Impact, &Impact::latency_multiplier>, nullptr, nullptr, nullptr},
    {"cost_delta_monthly", &get<Impact, &Impact::cost_delta_monthly>, nullptr, nullptr, nullptr},
    {"affected_records_percent", &get<Impact, &Impact::affected_records_percent>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The doc is only the text signature, built from the same declaration as the
// matching, so the slots are filled when the class is made.
PyTypeObject* create_impact_type() {
  const std::string doc = signature_doc("PyImpact", kParams);
  PyType_Slot slots[] = {
      {Py_tp_dealloc, dealloc_slot<Impact>()},
      {Py_tp_new, reinterpret_cast<void*>(&impact_new)},
      {Py_tp_doc, const_cast<char*>(doc.c_str())},  // copied by the interpreter
      {Py_tp_repr, reinterpret_cast<void*>(&impact_repr)},
      {Py_tp_getset, kGetters},
      {Py_tp_methods, kRecordMethods},
      {0, nullptr},
  };
  PyType_Spec type_spec = record_spec<Impact>("dadeduzevov.PyImpact", slots, kConstructibleRecordFlags);
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
}

}  // namespace

PyTypeObject* impact_type() noexcept {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) type = guarded([] { return create_impact_type(); });
  return type;
}

}  // namespace dadeduzevov::py
