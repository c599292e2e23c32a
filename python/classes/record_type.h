// The shape every class of the module shares: an instance is a Python object
// header followed by one plain C++ value (a core record or a small struct),
// read through a table of getters that build a fresh Python object on every
// read. Instances never change after creation and hold no Python references,
// so no class takes part in garbage collection.
//
//   using FindingObject = Record<Finding>;
//   PyGetSetDef getters[] = {{"id", get<Finding, &Finding::id>, nullptr, nullptr, nullptr},
//                            {nullptr, nullptr, nullptr, nullptr, nullptr}};
//   PyType_Slot slots[] = {{Py_tp_dealloc, dealloc_slot<Finding>()}, {Py_tp_getset, getters}, ...};
//   PyType_Spec type_spec = record_spec<Finding>("dadeduzevov.PyFinding", slots);
//
// Flags: no base-type flag (no Python subclasses), no dictionary offset (no
// instance __dict__), no comparison or hash slots (identity semantics), and
// instantiation from Python is disallowed unless the class brings its own
// Py_tp_new.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "python/guard.h"
#include "python/ref.h"

namespace dadeduzevov::py {

template <class R>
struct Record {
  PyObject_HEAD R value;
};

// The value inside an instance of a class built on Record<R>.
// Precondition: self is such an instance.
template <class R>
const R& value_of(PyObject* self) noexcept {
  return reinterpret_cast<Record<R>*>(self)->value;
}

template <class R>
void dealloc_record(PyObject* self) noexcept {
  std::destroy_at(&reinterpret_cast<Record<R>*>(self)->value);
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  // Heap-type instances own a reference to their class.
  Py_DECREF(reinterpret_cast<PyObject*>(type));
}

template <class R>
void* dealloc_slot() noexcept {
  return reinterpret_cast<void*>(&dealloc_record<R>);
}

// Flags for a class that Python can neither instantiate nor subclass.
inline constexpr unsigned int kRecordFlags =
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION;
// Flags for a class with a constructor of its own (Py_tp_new), still final.
inline constexpr unsigned int kConstructibleRecordFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE;

// `name` is "dadeduzevov.<ClassName>" and must outlive the class (a literal).
template <class R>
PyType_Spec record_spec(const char* name, PyType_Slot* slots, unsigned int flags = kRecordFlags) noexcept {
  return PyType_Spec{name, static_cast<int>(sizeof(Record<R>)), 0, flags, slots};
}

// The class that `description` describes, created on the first call and kept
// in `cache` for the life of the process; the interpreter lock serialises the
// first call. nullptr with the Python error set if the class cannot be
// created (a later call retries).
inline PyTypeObject* cached_type(PyTypeObject*& cache, PyType_Spec& description) noexcept {
  if (cache == nullptr) cache = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&description));
  return cache;
}

// The same for a class whose description has static storage.
template <PyType_Spec& TypeSpec>
PyTypeObject* lazy_type() noexcept {
  static PyTypeObject* type = nullptr;
  return cached_type(type, TypeSpec);
}

// A new instance of `type` holding `value`. Empty with the Python error set
// when `type` is null (its creation failed) or the object cannot be allocated.
template <class R>
Ref make_record(PyTypeObject* type, R value) {
  static_assert(std::is_nothrow_move_constructible_v<R>,
                "the value is moved in after allocation, which must not fail half-way");
  if (type == nullptr) return {};
  Ref object = Ref::steal(PyType_GenericAlloc(type, 0));
  if (object) {
    std::construct_at(&reinterpret_cast<Record<R>*>(object.get())->value, std::move(value));
  }
  return object;
}

// Fresh Python objects from plain values. Each returns an empty Ref with the
// Python error set on failure.
Ref to_python(const std::string& text);
Ref to_python(double value);
Ref to_python(float value);  // widened exactly to the 64-bit float Python holds
Ref to_python(std::uint32_t value);
Ref to_python(std::uint64_t value);
Ref to_python(std::int64_t value);

template <class T>
Ref to_python(const std::optional<T>& value) {
  if (!value) return Ref::borrow(Py_None);
  return to_python(*value);
}

// A fresh list of `values`, each made a Python object by `convert`.
template <class T, class Convert>
Ref list_of(const std::vector<T>& values, Convert convert) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  if (!list) return list;
  for (std::size_t i = 0; i < values.size(); ++i) {
    Ref item = convert(values[i]);
    if (!item) return {};
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

template <class T>
Ref to_python(const std::vector<T>& values) {
  return list_of(values, [](const T& value) { return to_python(value); });
}

// A getter for one field of R: a fresh Python object on every read.
template <class R, auto Field>
PyObject* get(PyObject* self, void*) noexcept {
  return guarded([&] { return to_python(value_of<R>(self).*Field).release(); });
}

// Text signature header of a method that takes only the instance: the
// interpreter reads "name($self)" before the "--" marker, and __doc__ stays None.
#define DADEDUZEVOV_SELF_SIGNATURE(name) name "($self)\n--\n\n"

// Pickling and copying are refused at every protocol: an instance holds a C++
// value that no pickle carries. From protocol 2 on (and so for copy.copy and
// copy.deepcopy) the interpreter refuses by itself, as a class either cannot
// be instantiated from Python or keeps its state out of the interpreter's
// reach. Protocols 0 and 1 go through copyreg instead, which would rebuild a
// bare `object` with no state: dumps would write a pickle that loads cannot
// read. This __reduce_ex__ sends those two protocols down the road of
// protocol 2, so every protocol refuses at once, in the interpreter's own
// words. Every class lists it.
PyObject* reduce_ex(PyObject* self, PyObject* protocol) noexcept;

inline constexpr PyMethodDef kReduceEx = {"__reduce_ex__", &reduce_ex, METH_O,
                                          "__reduce_ex__($self, protocol, /)\n--\n\n"};

// The method table of a class without methods of its own.
inline PyMethodDef kRecordMethods[] = {kReduceEx, {nullptr, nullptr, 0, nullptr}};

}  // namespace dadeduzevov::py
