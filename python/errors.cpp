/*
 * Turns a core message into a Python exception of the given type, decoding its bytes as UTF-8.
 */
#include "python/errors.h"

#include "python/ref.h"

namespace dadeduzevov::py {

void raise_message(PyObject* type, std::string_view message) noexcept {
  Ref text =
      Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (text) PyErr_SetObject(type, text.get());
}

}  // namespace dadeduzevov::py
