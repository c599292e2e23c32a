#include "core/support/decode.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/support/debug_text.h"
#include "core/support/format.h"

namespace dadeduzevov::decode {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Decimal exponent of the leading non-zero digit of a number of the form
// read_decimal accepts that has one (saturating; only its sign matters).
long long leading_exponent(std::string_view t) noexcept {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  long long integral_digits = 0;  // significant digits before the point
  long long fraction_zeros = 0;   // zeros after the point before the first non-zero digit
  bool leading = true;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    if (leading && t[i] == '0') continue;
    leading = false;
    ++integral_digits;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && is_digit(t[i]); ++i) {
      if (!leading) continue;
      if (t[i] != '0') {
        leading = false;
      } else {
        ++fraction_zeros;
      }
    }
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    for (; i < t.size() && is_digit(t[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return integral_digits > 0 ? integral_digits - 1 + exponent : exponent - fraction_zeros - 1;
}

}  // namespace

std::string found_string(std::string_view text) {
  std::string out = "string ";
  append_debug_quoted(out, text);
  return out;
}

std::string found_integer(std::string_view text) { return fmt::format("integer `{}`", text); }

std::string found_float(double value) {
  std::string plain = format_plain(value);
  // A whole number still reads as a float: 500 is shown as 500.0.
  if (std::isfinite(value) && plain.find('.') == std::string::npos) plain += ".0";
  return fmt::format("floating point `{}`", plain);
}

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }

std::string at(std::string message, std::size_t line, std::size_t column) {
  fmt::format_to(std::back_inserter(message), " at line {} column {}", line, column);
  return message;
}

double read_decimal(std::string_view text) noexcept {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc::result_out_of_range) return value;
  // from_chars leaves the value alone when it is out of range either way.
  const double magnitude = leading_exponent(text) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -magnitude : magnitude;
}

}  // namespace dadeduzevov::decode
