// The boundary between C++ and the interpreter. No C++ exception may cross
// it: every entry point (function, getter, slot, the exec step) runs its body
// in guarded(), which turns a failed allocation into MemoryError and any other
// escaped exception (a broken invariant) into the fault exception, a class
// deriving from BaseException so that `except Exception` does not swallow it.
#pragma once

#include <Python.h>

#include <exception>
#include <new>
#include <type_traits>

namespace dadeduzevov::py {

// The fault exception class, created on first use and kept for the process.
// Not registered on the module. Returns nullptr (with an error set) only if
// the class cannot be created.
PyObject* fault_exception_type() noexcept;

// Sets the fault exception with this message.
void raise_fault(const char* message) noexcept;

// Converts the exception in flight (call inside a catch block) into a Python
// exception.
void raise_from_current_exception() noexcept;

// Runs f and returns what it returns; an escaped C++ exception becomes a
// Python exception and the error value of the return type (nullptr or -1).
template <class F>
auto guarded(F&& f) noexcept -> decltype(f()) {
  using R = decltype(f());
  try {
    return f();
  } catch (...) {
    raise_from_current_exception();
    if constexpr (std::is_pointer_v<R>) {
      return nullptr;
    } else {
      return static_cast<R>(-1);
    }
  }
}

}  // namespace dadeduzevov::py
