// Argument handling shared by every callable of the module: a parameter list
// declared once (names and defaults) gives both the text signature that
// `inspect.signature` reads and the matching of a call's arguments, with the
// interpreter-style TypeError texts written in one place (args.cpp).
//
//   constexpr Param kParams[] = {{"code"}, {"data_profile", "None"}};
//   constexpr Signature kSig{"analyze_flink", kParams};
//   Arguments args(kSig);
//   if (!match_fastcall(args, stack, nargs, kwnames)) return nullptr;
//   auto code = args.text(0);          // nullopt: TypeError set, with its note
//
// Every conversion failure carries the note "while processing '<parameter>'"
// (added to the exception's note list). All functions here expect the
// interpreter lock to be held.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/result.h"

namespace dadeduzevov::py {

// One positional-or-keyword parameter. An empty default makes it required;
// otherwise the default is the Python text shown in the signature ("None",
// "\"json\"").
struct Param {
  std::string_view name;
  std::string_view default_text = {};

  constexpr bool required() const noexcept { return default_text.empty(); }
};

// A callable's published parameter list. `callee` is the name that argument
// errors show before "()", e.g. "analyze" or "PyImpact.__new__".
struct Signature {
  std::string_view callee;
  std::span<const Param> params;
};

// A converted argument, or nullopt with a Python exception set.
template <class T>
using Converted = std::optional<T>;

// The largest parameter list of any callable in the module.
inline constexpr std::size_t kMaxParams = 8;

// "name(a, b=None)\n--\n\n": a doc that is only a text signature, so that
// `__text_signature__` is "(a, b=None)" and `__doc__` is None.
std::string signature_doc(std::string_view name, std::span<const Param> params);

// The matched arguments of one call, in parameter order. Values are borrowed
// from the call and valid for its duration; a parameter that was not given
// holds nullptr.
class Arguments {
 public:
  explicit Arguments(const Signature& signature) noexcept : signature_(&signature) {}

  const Signature& signature() const noexcept { return *signature_; }
  PyObject* get(std::size_t i) const noexcept { return values_[i]; }

  // Required text parameter: a str or an instance of a str subclass, as UTF-8
  // that stays valid while the call runs. nullopt with the TypeError (or the
  // interpreter's UnicodeEncodeError for lone surrogates) set.
  Converted<std::string_view> text(std::size_t i) const;

  // Text parameter that defaults to None. The outer optional is empty on
  // failure (error set); the inner one is empty when the value is None or
  // was not given.
  Converted<std::optional<std::string_view>> optional_text(std::size_t i) const;

  // Required `results` parameter: any sequence of PyAnalysisResult (a str
  // refused), deep-copied in iteration order; see extract_results.
  Converted<std::vector<AnalysisResult>> results(std::size_t i) const;

  // Required sequence of `results` sequences, each converted as above.
  Converted<std::vector<std::vector<AnalysisResult>>> result_sets(std::size_t i) const;

  // Required int read as a signed 64-bit integer, then narrowed: a value
  // outside 0..4294967295 raises OverflowError "out of range integral type
  // conversion attempted"; the interpreter's own errors (TypeError for a
  // non-integer, OverflowError beyond 64 bits) pass through.
  Converted<std::uint32_t> uint32(std::size_t i) const;

  // Adds the note naming parameter i to the exception in flight. For
  // converters that live elsewhere (result lists, numbers).
  void note_failure(std::size_t i) const;

 private:
  friend struct Matcher;  // args.cpp: fills values_
  const Signature* signature_;
  std::array<PyObject*, kMaxParams> values_{};
};

// Fills `out` from a vectorcall (METH_FASTCALL | METH_KEYWORDS): `nargs`
// positional values in `stack`, then one value per name in the tuple
// `kwnames` (may be nullptr). Returns false with a TypeError set.
bool match_fastcall(Arguments& out, PyObject* const* stack, Py_ssize_t nargs, PyObject* kwnames);

// The same for a tuple and an optional dict, as a type's tp_new receives them.
bool match_tuple(Arguments& out, PyObject* args, PyObject* kwargs);

// Raises TypeError "'{}' object is not an instance of '{}'" with the qualified
// name of obj's type and `expected` ("str", "Sequence", ...).
void raise_not_an_instance(PyObject* obj, const char* expected) noexcept;

// Adds "while processing '<name>'" to the exception in flight (one must be
// set), through its note list as `add_note` does. If adding the note fails,
// the original exception stays in flight without it.
void add_argument_note(std::string_view name);

}  // namespace dadeduzevov::py
