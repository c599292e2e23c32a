// PyRiskSeverity: the severity scale as an enumeration of five members that
// exist once per process, so a finding's `severity` is the very member on the
// class. str gives the member name, repr "RiskSeverity.<NAME>", int the
// ordinal; no ordering, and equality is identity.
#include <array>
#include <string>

#include "python/classes/record_type.h"
#include "python/classes/result_classes.h"

namespace dadeduzevov::py {
namespace {

constexpr std::array kSeverities = {RiskSeverity::Info, RiskSeverity::Low, RiskSeverity::Medium,
                                    RiskSeverity::High, RiskSeverity::Critical};

// The shared members, one per ordinal; owned for the life of the process.
std::array<PyObject*, kSeverities.size()> g_members{};

RiskSeverity severity_of(PyObject* self) noexcept { return value_of<RiskSeverity>(self); }

PyObject* severity_str(PyObject* self) noexcept {
  return guarded([&] { return to_python(std::string(to_string(severity_of(self)))).release(); });
}

PyObject* severity_repr(PyObject* self) noexcept {
  return guarded(
      [&] { return to_python("RiskSeverity." + std::string(to_string(severity_of(self)))).release(); });
}

PyObject* severity_int(PyObject* self) noexcept {
  return guarded([&] { return PyLong_FromLong(static_cast<long>(severity_of(self))); });
}

PyObject* severity_score(PyObject* self, PyObject*) noexcept {
  return guarded([&] { return to_python(score(severity_of(self))).release(); });
}

PyMethodDef kMethods[] = {
    {"score", &severity_score, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("score")},
    kReduceEx,
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, dealloc_slot<RiskSeverity>()},
    {Py_tp_repr, reinterpret_cast<void*>(&severity_repr)},
    {Py_tp_str, reinterpret_cast<void*>(&severity_str)},
    {Py_nb_int, reinterpret_cast<void*>(&severity_int)},
    {Py_tp_methods, kMethods},
    {0, nullptr},
};

PyType_Spec kSpec = record_spec<RiskSeverity>("dadeduzevov.PyRiskSeverity", kSlots);

// Creates the class with its five members as class attributes. The class is
// immutable to Python, so the members go into its dictionary through the
// generic attribute path, before anyone else can see the class.
PyTypeObject* create_risk_severity_type() {
  Ref type = Ref::steal(PyType_FromSpec(&kSpec));
  if (!type) return nullptr;
  std::array<Ref, kSeverities.size()> members;
  for (std::size_t i = 0; i < kSeverities.size(); ++i) {
    members[i] = make_record(reinterpret_cast<PyTypeObject*>(type.get()), kSeverities[i]);
    if (!members[i]) return nullptr;
    const std::string name(to_string(kSeverities[i]));
    Ref key = Ref::steal(PyUnicode_InternFromString(name.c_str()));
    if (!key || PyObject_GenericSetAttr(type.get(), key.get(), members[i].get()) < 0) {
      return nullptr;
    }
  }
  PyType_Modified(reinterpret_cast<PyTypeObject*>(type.get()));
  for (std::size_t i = 0; i < kSeverities.size(); ++i) g_members[i] = members[i].release();
  return reinterpret_cast<PyTypeObject*>(type.release());
}

}  // namespace

PyTypeObject* risk_severity_type() noexcept {
  static PyTypeObject* type = nullptr;
  if (type == nullptr) type = guarded([] { return create_risk_severity_type(); });
  return type;
}

Ref severity_member(RiskSeverity severity) noexcept {
  if (risk_severity_type() == nullptr) return {};
  const auto ordinal = static_cast<std::size_t>(severity);
  if (ordinal >= g_members.size()) {
    raise_fault("severity ordinal out of range");
    return {};
  }
  return Ref::borrow(g_members[ordinal]);
}

}  // namespace dadeduzevov::py
