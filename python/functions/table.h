// The module's functions: one declaration per function (name and parameter
// list) that gives both its text signature and its argument matching.
#pragma once

#include <Python.h>

namespace dadeduzevov::py {

// Adds every function to `module` as a built-in bound to it, in the
// published order. Returns -1 with a Python exception set on failure.
int add_functions(PyObject* module);

}  // namespace dadeduzevov::py
