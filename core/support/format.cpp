#include "core/support/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace dadeduzevov {
namespace {

// A finite value as its shortest round-trip digits: value = 0.d1d2...dn *
// 10^(exponent + 1), i.e. d1.d2...dn * 10^exponent, with d1 != 0 unless the
// value is zero (then digits is "0" and exponent 0).
struct Shortest {
  char digits[32];
  int count = 0;
  int exponent = 0;
  bool negative = false;

  std::string_view view() const noexcept { return {digits, static_cast<std::size_t>(count)}; }
};

template <class F>
Shortest shortest(F value) noexcept {
  // Scientific form of to_chars: "-d.ddde+XX", the shortest that reads back at F's width.
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Shortest s;
  const char* p = buf;
  if (*p == '-') {
    s.negative = true;
    ++p;
  }
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') s.digits[s.count++] = *p;
  }
  if (p != result.ptr) {
    ++p;  // 'e'
    if (*p == '+') ++p;
    std::from_chars(p, result.ptr, s.exponent);
  }
  return s;
}

// d1d2...dn with the decimal point placed for the exponent, never in exponent
// form. `min_fraction` is 0 (no fraction when integral) or 1 (".0" then).
void append_positional(std::string& out, const Shortest& s, int min_fraction) {
  if (s.negative) out += '-';
  const std::string_view digits = s.view();
  const int n = s.count;
  if (s.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-s.exponent - 1), '0');
    out += digits;
  } else if (s.exponent >= n - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(s.exponent - (n - 1)), '0');
    if (min_fraction > 0) out += ".0";
  } else {
    const auto integral = static_cast<std::size_t>(s.exponent + 1);
    out += digits.substr(0, integral);
    out += '.';
    out += digits.substr(integral);
  }
}

// d1.d2...dn e exponent, the point left out for one digit: 1e-5, 1.5e16.
void append_exponential(std::string& out, const Shortest& s) {
  if (s.negative) out += '-';
  out += s.digits[0];
  if (s.count > 1) {
    out += '.';
    out += s.view().substr(1);
  }
  out += 'e';
  char buf[16];
  const auto result = std::to_chars(buf, buf + sizeof buf, s.exponent);
  out.append(buf, result.ptr);
}

// Returns true (and writes the word) when the value is not finite.
template <class F>
bool append_non_finite(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    return false;
  }
  return true;
}

template <class F>
void append_plain_of(std::string& out, F value) {
  if (!append_non_finite(out, value)) append_positional(out, shortest(value), 0);
}

template <class F>
std::string repr_of(F value) {
  std::string out;
  if (append_non_finite(out, value)) return out;
  const F magnitude = std::fabs(value);
  const Shortest s = shortest(value);
  if ((value != 0 && magnitude < F(1e-4)) || magnitude >= F(1e16)) {
    append_exponential(out, s);
  } else {
    append_positional(out, s, 1);
  }
  return out;
}

// Plain when the decimal exponent lies in [min_plain, max_plain].
template <class F>
void append_json_of(std::string& out, F value, int min_plain, int max_plain) {
  const Shortest s = shortest(value);
  if (s.exponent >= min_plain && s.exponent <= max_plain) {
    append_positional(out, s, 1);
  } else {
    append_exponential(out, s);
  }
}

}  // namespace

void append_plain(std::string& out, double value) { append_plain_of(out, value); }
void append_plain(std::string& out, float value) { append_plain_of(out, value); }

std::string format_plain(double value) {
  std::string out;
  append_plain(out, value);
  return out;
}

std::string format_plain(float value) {
  std::string out;
  append_plain(out, value);
  return out;
}

void append_fixed(std::string& out, double value, int decimals) {
  if (append_non_finite(out, value)) return;
  if (decimals < 0) decimals = 0;
  // The largest double has 309 integral digits; the fraction adds `decimals`.
  const std::size_t old = out.size();
  out.resize(old + 320 + static_cast<std::size_t>(decimals));
  char* first = out.data() + old;
  const auto result =
      std::to_chars(first, out.data() + out.size(), value, std::chars_format::fixed, decimals);
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
}

std::string format_fixed(double value, int decimals) {
  std::string out;
  append_fixed(out, value, decimals);
  return out;
}

std::string format_repr(double value) { return repr_of(value); }
std::string format_repr(float value) { return repr_of(value); }

void append_json_number(std::string& out, double value) { append_json_of(out, value, -5, 15); }
void append_json_number(std::string& out, float value) { append_json_of(out, value, -6, 12); }

}  // namespace dadeduzevov
