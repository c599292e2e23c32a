/*
 * Turns plain C++ numbers and texts into new Python objects for the record getters, and supplies
 * the __reduce_ex__ that every class shares.
 */
#include "python/classes/record_type.h"

#include <algorithm>

namespace dadeduzevov::py {

// The explicit length keeps embedded NUL bytes instead of stopping at the first one.
Ref to_python(const std::string& text) {
  // Core texts are UTF-8; a malformed sequence surfaces as UnicodeDecodeError
  // rather than as a mangled str.
  return Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

Ref to_python(double value) { return Ref::steal(PyFloat_FromDouble(value)); }

Ref to_python(float value) { return Ref::steal(PyFloat_FromDouble(static_cast<double>(value))); }

Ref to_python(std::uint32_t value) { return Ref::steal(PyLong_FromUnsignedLong(value)); }

Ref to_python(std::uint64_t value) {
  return Ref::steal(PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value)));
}

Ref to_python(std::int64_t value) { return Ref::steal(PyLong_FromLongLong(static_cast<long long>(value))); }

PyObject* reduce_ex(PyObject* self, PyObject* protocol) noexcept {
  return guarded([&]() -> PyObject* {
    // PyLong_AsLong gives -1 with an error set for a non-integer or overflowing protocol.
    // Otherwise protocols 0 and 1 are raised to 2 before object's own __reduce_ex__ runs, so 0
    // becomes 2 while 4 stays 4.
    const long asked = PyLong_AsLong(protocol);
    if (asked == -1 && PyErr_Occurred()) return nullptr;
    return PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyBaseObject_Type), "__reduce_ex__", "Ol", self,
                               std::max(asked, 2L));
  });
}

}  // namespace dadeduzevov::py
