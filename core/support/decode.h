// Shared pieces of the readers of caller-supplied settings (the data profile
// JSON and the rules YAML): the wording of their errors and the reading of a
// decimal number. Every message names what was found and what was expected:
//
//   invalid type: string "x", expected struct DataProfile at line 1 column 3
//   invalid value: integer `-1`, expected u64 at line 2 column 30
//   duplicate field `cost` at line 4 column 1
//
// Found values are described as: string "..." (quoted and escaped like debug
// text), integer `5`, floating point `500.0` (always with a point), boolean
// `true`, unit value (null), sequence, map.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dadeduzevov::decode {

std::string found_string(std::string_view text);
// `text` is the integer as written or as its decimal value.
std::string found_integer(std::string_view text);
std::string found_float(double value);
std::string found_bool(bool value);
inline constexpr std::string_view kFoundNull = "unit value";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string duplicate_field(std::string_view name);
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Appends " at line L column C" (both 1-based as the caller counts them).
std::string at(std::string message, std::size_t line, std::size_t column);

// The value of a decimal number already checked to be of the form
// [+-]digits[.digits][e[+-]digits] (either digit run of the mantissa may be
// empty, not both). Rounds correctly; a value beyond the double range gives
// an infinity and one too small for it a zero, each with the number's sign.
double read_decimal(std::string_view text) noexcept;

}  // namespace dadeduzevov::decode
