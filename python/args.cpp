// Argument matching and text conversion. Every argument TypeError text of the
// module is written here, so that all callables word them alike.
#include "python/args.h"

#include <fmt/format.h>

#include "python/convert.h"
#include "python/ref.h"

namespace dadeduzevov::py {

std::string signature_doc(std::string_view name, std::span<const Param> params) {
  std::string doc(name);
  doc += '(';
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i != 0) doc += ", ";
    doc += params[i].name;
    if (!params[i].required()) {
      doc += '=';
      doc += params[i].default_text;
    }
  }
  doc += ")\n--\n\n";
  return doc;
}

void add_argument_note(std::string_view name) {
  // Written before the error is taken out, so that a failed allocation here
  // leaves the argument's own error in flight.
  const std::string text = fmt::format("while processing '{}'", name);
  // Fetch/Restore is the 3.11 way to hold the exception in flight; newer
  // headers mark it deprecated in favour of a call we cannot use at 3.11.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr) {
    Ref note = Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    Ref done;
    if (note) done = Ref::steal(PyObject_CallMethod(value, "add_note", "O", note.get()));
    // A failure to add the note must not replace the argument's own error.
    if (!done) PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
#pragma GCC diagnostic pop
}

namespace {

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'".
std::string quoted_list(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) {
      if (names.size() > 2) out += ',';
      out += i + 1 == names.size() ? " and " : " ";
    }
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

void raise_type_error(const std::string& message) { PyErr_SetString(PyExc_TypeError, message.c_str()); }

// Keyword names reach us as str; anything else could only come from a
// caller bypassing the interpreter's own checks, and matches no parameter.
bool same_name(PyObject* keyword, std::string_view name) {
  if (!PyUnicode_Check(keyword)) return false;
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(keyword, &size);
  if (utf8 == nullptr) {
    PyErr_Clear();  // a lone surrogate cannot spell any parameter name
    return false;
  }
  return std::string_view(utf8, static_cast<std::size_t>(size)) == name;
}

void raise_keyword_error(const std::string& prefix, const char* what, PyObject* keyword) {
  PyErr_Format(PyExc_TypeError, PyUnicode_Check(keyword) ? "%s %s '%U'" : "%s %s '%R'", prefix.c_str(), what,
               keyword);
}

}  // namespace

// Fills Arguments::values_ in the order a call is checked: the count of
// positional values, then each keyword in turn, then the missing ones.
struct Matcher {
  Arguments& out;
  std::string callee_text() const { return fmt::format("{}()", out.signature().callee); }

  bool positional(PyObject* const* stack, Py_ssize_t nargs) {
    const auto params = out.signature().params;
    const auto total = static_cast<Py_ssize_t>(params.size());
    if (nargs > total) {
      Py_ssize_t required = 0;
      for (const Param& p : params) required += p.required() ? 1 : 0;
      const char* verb = nargs == 1 ? "was" : "were";
      if (required == total) {
        raise_type_error(fmt::format("{} takes {} positional arguments but {} {} given", callee_text(), total,
                                     nargs, verb));
      } else {
        raise_type_error(fmt::format("{} takes from {} to {} positional arguments but {} {} given",
                                     callee_text(), required, total, nargs, verb));
      }
      return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) out.values_[static_cast<std::size_t>(i)] = stack[i];
    return true;
  }

  bool keyword(PyObject* name, PyObject* value) {
    const auto params = out.signature().params;
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (!same_name(name, params[i].name)) continue;
      if (out.values_[i] != nullptr) {
        raise_keyword_error(callee_text(), "got multiple values for argument", name);
        return false;
      }
      out.values_[i] = value;
      return true;
    }
    raise_keyword_error(callee_text(), "got an unexpected keyword argument", name);
    return false;
  }

  bool complete() {
    const auto params = out.signature().params;
    std::array<std::string_view, kMaxParams> missing{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].required() && out.values_[i] == nullptr) missing[count++] = params[i].name;
    }
    if (count == 0) return true;
    raise_type_error(fmt::format("{} missing {} required positional argument{}: {}", callee_text(), count,
                                 count == 1 ? "" : "s", quoted_list(std::span(missing.data(), count))));
    return false;
  }
};

bool match_fastcall(Arguments& out, PyObject* const* stack, Py_ssize_t nargs, PyObject* kwnames) {
  Matcher m{out};
  if (!m.positional(stack, nargs)) return false;
  if (kwnames != nullptr) {
    const Py_ssize_t count = PyTuple_Size(kwnames);
    if (count < 0) return false;
    for (Py_ssize_t k = 0; k < count; ++k) {
      if (!m.keyword(PyTuple_GetItem(kwnames, k), stack[nargs + k])) return false;
    }
  }
  return m.complete();
}

bool match_tuple(Arguments& out, PyObject* args, PyObject* kwargs) {
  Matcher m{out};
  const Py_ssize_t nargs = PyTuple_Size(args);
  if (nargs < 0) return false;
  std::array<PyObject*, kMaxParams> stack{};
  if (static_cast<std::size_t>(nargs) <= kMaxParams) {
    for (Py_ssize_t i = 0; i < nargs; ++i) stack[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);
  }
  // Too many values fail on their count before any is read.
  if (!m.positional(stack.data(), nargs)) return false;
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* name = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &name, &value)) {
      if (!m.keyword(name, value)) return false;
    }
  }
  return m.complete();
}

void raise_not_an_instance(PyObject* obj, const char* expected) noexcept {
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(obj)));
  if (!name) return;  // the interpreter's error stands
  PyErr_Format(PyExc_TypeError, "'%U' object is not an instance of '%s'", name.get(), expected);
}

namespace {

// The TypeError of a value that is not a str, with the parameter's note.
void raise_not_text(PyObject* value) {
  if (value == Py_None) {
    PyErr_SetString(PyExc_TypeError, "'None' is not an instance of 'str'");
    return;
  }
  raise_not_an_instance(value, "str");
}

std::optional<std::string_view> utf8_of(PyObject* value) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value, &size);
  if (utf8 == nullptr) return std::nullopt;  // UnicodeEncodeError: lone surrogates
  return std::string_view(utf8, static_cast<std::size_t>(size));
}

}  // namespace

void Arguments::note_failure(std::size_t i) const { add_argument_note(signature_->params[i].name); }

Converted<std::string_view> Arguments::text(std::size_t i) const {
  PyObject* value = values_[i];
  std::optional<std::string_view> text;
  if (value != nullptr && PyUnicode_Check(value)) {
    text = utf8_of(value);
  } else {
    raise_not_text(value == nullptr ? Py_None : value);
  }
  if (!text) note_failure(i);
  return text;
}

Converted<std::optional<std::string_view>> Arguments::optional_text(std::size_t i) const {
  PyObject* value = values_[i];
  if (value == nullptr || value == Py_None) return std::optional<std::string_view>();
  if (!PyUnicode_Check(value)) {
    raise_not_text(value);
    note_failure(i);
    return std::nullopt;
  }
  auto text = utf8_of(value);
  if (!text) {
    note_failure(i);
    return std::nullopt;
  }
  return std::optional<std::string_view>(*text);
}

namespace {

// A converter's value, or nullopt after naming parameter i in the note of
// the error it raised.
template <class T>
Converted<T> noted(const Arguments& args, std::size_t i, std::optional<T> value) {
  if (!value) args.note_failure(i);
  return value;
}

}  // namespace

Converted<std::vector<AnalysisResult>> Arguments::results(std::size_t i) const {
  return noted(*this, i, extract_results(values_[i]));
}

Converted<std::vector<std::vector<AnalysisResult>>> Arguments::result_sets(std::size_t i) const {
  return noted(*this, i, extract_result_sets(values_[i]));
}

Converted<std::uint32_t> Arguments::uint32(std::size_t i) const {
  auto read = [&]() -> std::optional<std::uint32_t> {
    const long long value = PyLong_AsLongLong(values_[i]);
    if (value == -1 && PyErr_Occurred()) return std::nullopt;
    if (value < 0 || value > static_cast<long long>(UINT32_MAX)) {
      PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
  };
  return noted(*this, i, read());
}

}  // namespace dadeduzevov::py
