#include "python/guard.h"

#include <cstdio>
#include <cstdlib>

namespace dadeduzevov::py {

PyObject* fault_exception_type() noexcept {
  // Created once and kept: a class object referenced for the life of the
  // process, like the module's own classes.
  static PyObject* type = PyErr_NewException("dadeduzevov.PanicException", PyExc_BaseException, nullptr);
  return type;
}

void raise_fault(const char* message) noexcept {
  // The fault replaces any error already set; clearing it first also lets
  // the first fault of the process build its class, which fails when called
  // with an error pending.
  PyErr_Clear();
  PyObject* type = fault_exception_type();
  if (type == nullptr) {
    // A second fault while the first is being reported: nothing sound is left.
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
  }
  PyErr_SetString(type, message);
}

void raise_from_current_exception() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_fault(e.what());
  } catch (...) {
    raise_fault("unknown internal fault");
  }
}

}  // namespace dadeduzevov::py
