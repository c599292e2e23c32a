// Result<T>: the value of a fallible core call, or one human-readable error
// message. Errors are values in the core; the Python layer turns each one
// into exactly one exception, and nothing is added to a message on the way up.
//
//   Result<PipelineIR> r = parser.parse(code);
//   if (!r.ok()) return r.error();   // forwards the message unchanged
//   PipelineIR ir = std::move(r).value();
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace dadeduzevov {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  // Precondition: ok().
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  // Precondition: !ok().
  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }
  const std::string& message() const { return error().message; }

 private:
  std::variant<T, Error> state_;
};

}  // namespace dadeduzevov
