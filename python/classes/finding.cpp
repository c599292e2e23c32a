// PyFinding: one finding, read-only. Every getter builds a new object except
// `severity`, which hands out the shared PyRiskSeverity member.
#include <optional>
#include <string>

#include "core/support/format.h"
#include "python/classes/record_type.h"
#include "python/classes/result_classes.h"

namespace dadeduzevov::py {
namespace {

Ref text_object(const FindingString& text) {
  // Core texts are UTF-8; a malformed sequence surfaces as UnicodeDecodeError.
  return Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

// A fresh str of one text field, made straight from the finding's text.
template <FindingString Finding::*Field>
PyObject* get_text(PyObject* self, void*) noexcept {
  return guarded([&] { return text_object(value_of<Finding>(self).*Field).release(); });
}

PyObject* get_recommendation(PyObject* self, void*) noexcept {
  return guarded([&] {
    const std::optional<FindingString>& text = value_of<Finding>(self).recommendation;
    return text ? text_object(*text).release() : Ref::borrow(Py_None).release();
  });
}

PyObject* get_severity(PyObject* self, void*) noexcept {
  return guarded([&] { return severity_member(value_of<Finding>(self).severity).release(); });
}

PyObject* get_estimated_impact(PyObject* self, void*) noexcept {
  return guarded([&] {
    const std::optional<Impact>& impact = value_of<Finding>(self).estimated_impact;
    if (!impact) return Ref::borrow(Py_None).release();
    return make_record(impact_type(), *impact).release();
  });
}

// Quotes inside the id or title are not escaped: the repr shows the texts as
// they are.
PyObject* finding_repr(PyObject* self) noexcept {
  return guarded([&] {
    const Finding& finding = value_of<Finding>(self);
    std::string text = "Finding(id='";
    text += finding.id;
    text += "', severity=";
    text += to_string(finding.severity);
    text += ", title='";
    text += finding.title;
    text += "', confidence=";
    append_plain(text, finding.confidence);
    text += ')';
    return to_python(text).release();
  });
}

PyGetSetDef kGetters[] = {
    {"id", &get_text<&Finding::id>, nullptr, nullptr, nullptr},
    {"severity", &get_severity, nullptr, nullptr, nullptr},
    {"title", &get_text<&Finding::title>, nullptr, nullptr, nullptr},
    {"description", &get_text<&Finding::description>, nullptr, nullptr, nullptr},
    {"affected_nodes", &get<Finding, &Finding::affected_nodes>, nullptr, nullptr, nullptr},
    {"recommendation", &get_recommendation, nullptr, nullptr, nullptr},
    {"estimated_impact", &get_estimated_impact, nullptr, nullptr, nullptr},
    {"confidence", &get<Finding, &Finding::confidence>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, dealloc_slot<Finding>()},
    {Py_tp_repr, reinterpret_cast<void*>(&finding_repr)},
    {Py_tp_getset, kGetters},
    {Py_tp_methods, kRecordMethods},
    {0, nullptr},
};

PyType_Spec kSpec = record_spec<Finding>("dadeduzevov.PyFinding", kSlots);

}  // namespace

PyTypeObject* finding_type() noexcept { return lazy_type<kSpec>(); }

}  // namespace dadeduzevov::py
