// Core failures become Python exceptions here: one message, one exception,
// the message passed through unchanged.
#pragma once

#include <Python.h>

#include <string_view>

namespace dadeduzevov::py {

// Sets `type` (ValueError, RuntimeError, ...) with a UTF-8 message from the
// core. Bytes that are not UTF-8 show as U+FFFD rather than turning the
// error into a decoding failure.
void raise_message(PyObject* type, std::string_view message) noexcept;

}  // namespace dadeduzevov::py
