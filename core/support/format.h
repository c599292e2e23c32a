// The number forms every text of the system uses, in one place. All digits
// come from std::to_chars (shortest round-trip at the value's own width, or
// exact fixed rounding), so no form here rounds twice.
//
//   format_plain(4.0)          "4"        template `{}`: shortest, never an
//   format_plain(0.85f)        "0.85"     exponent, no fraction when integral
//   format_fixed(82.5, 0)      "82"       template `{:.N}`: exact value,
//   format_fixed(0.125, 2)     "0.12"     ties to even
//   format_repr(100.0)         "100.0"    repr: always a fraction; exponent
//   format_repr(1e-5)          "1e-5"     below 1e-4 (zero excepted) and from 1e16
//   append_json_number(s, 3.0) "3.0"      JSON: see below
//
// Non-finite values are written "NaN", "inf" and "-inf" by every form except
// the JSON one, which has no such numbers (the JSON writer writes null).
// Negative zero keeps its sign ("-0", "-0.00", "-0.0"). Thread-safe; no state.
#pragma once

#include <cstddef>
#include <string>

namespace dadeduzevov {

std::string format_plain(double value);
std::string format_plain(float value);
void append_plain(std::string& out, double value);
void append_plain(std::string& out, float value);

// `decimals` fractional digits (0 gives no decimal point). A float widens to
// double exactly, so it is rounded from its own exact value here too.
std::string format_fixed(double value, int decimals);
void append_fixed(std::string& out, double value, int decimals);

std::string format_repr(double value);
std::string format_repr(float value);

// Precondition: value is finite. Shortest round-trip digits at the value's own
// width, always with a decimal point or an exponent. A double is plain when
// its decimal exponent lies in [-5, 15] (1e15 is "1000000000000000.0", 1e16 is
// "1e16"); a float when it lies in [-6, 12]. Exponents are "e", an optional
// "-" and the digits without leading zeros: 1.5e-7.
void append_json_number(std::string& out, double value);
void append_json_number(std::string& out, float value);

// The same JSON form written at `out`, which has room for kMaxJsonNumber
// bytes; returns the end of what was written.
inline constexpr std::size_t kMaxJsonNumber = 32;
char* write_json_number(char* out, double value) noexcept;
char* write_json_number(char* out, float value) noexcept;

}  // namespace dadeduzevov
