#include "core/support/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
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

// The most a positional form can take: sign, "0.", the zeros the exponent
// asks for, the digits, and the ".0" or point.
std::size_t positional_bound(const Shortest& s) noexcept {
  return static_cast<std::size_t>(s.count) + static_cast<std::size_t>(std::abs(s.exponent)) + 4;
}

// d1d2...dn with the decimal point placed for the exponent, never in exponent
// form. `min_fraction` is 0 (no fraction when integral) or 1 (".0" then).
// Writes at most positional_bound(s) bytes at `out`; returns their end.
char* write_positional(char* out, const Shortest& s, int min_fraction) noexcept {
  if (s.negative) *out++ = '-';
  const auto n = static_cast<std::size_t>(s.count);
  if (s.exponent < 0) {
    const auto zeros = static_cast<std::size_t>(-s.exponent - 1);
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', zeros);
    out += zeros;
    std::memcpy(out, s.digits, n);
    out += n;
  } else if (static_cast<std::size_t>(s.exponent) >= n - 1) {
    const std::size_t zeros = static_cast<std::size_t>(s.exponent) - (n - 1);
    std::memcpy(out, s.digits, n);
    out += n;
    std::memset(out, '0', zeros);
    out += zeros;
    if (min_fraction > 0) {
      *out++ = '.';
      *out++ = '0';
    }
  } else {
    const auto integral = static_cast<std::size_t>(s.exponent + 1);
    std::memcpy(out, s.digits, integral);
    out += integral;
    *out++ = '.';
    std::memcpy(out, s.digits + integral, n - integral);
    out += n - integral;
  }
  return out;
}

void append_positional(std::string& out, const Shortest& s, int min_fraction) {
  const std::size_t old = out.size();
  out.resize(old + positional_bound(s));
  char* end = write_positional(out.data() + old, s, min_fraction);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// d1.d2...dn e exponent, the point left out for one digit: 1e-5, 1.5e16.
// Writes at most kMaxJsonNumber bytes (17 digits, sign, point, "e-324").
char* write_exponential(char* out, const Shortest& s) noexcept {
  if (s.negative) *out++ = '-';
  *out++ = s.digits[0];
  if (s.count > 1) {
    *out++ = '.';
    std::memcpy(out, s.digits + 1, static_cast<std::size_t>(s.count - 1));
    out += s.count - 1;
  }
  *out++ = 'e';
  return std::to_chars(out, out + 8, s.exponent).ptr;
}

void append_exponential(std::string& out, const Shortest& s) {
  char buf[kMaxJsonNumber];
  out.append(buf, write_exponential(buf, s));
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

// A value that is a whole number of hundredths (every integral metric, most
// prices and percentages, every confidence of the analyzers) written without
// the general search for the shortest digits; nullptr when it is not one.
// Below `Limit` two such numbers lie much further apart than two neighbouring
// values of F, so the hundredths that read back as the value are its shortest
// digits. Dividing in double and then narrowing to float cannot round twice
// the wrong way: a decimal of hundredths is never near enough to a halfway
// point between two floats.
template <class F, int Limit>
char* write_hundredths(char* out, F value) noexcept {
  if (!(std::fabs(value) < F(Limit))) return nullptr;
  const auto wide = static_cast<double>(value);
  // A whole number (a count, most metrics) is its own proof, and its
  // hundredths are ".0".
  if (wide == std::trunc(wide)) {
    if (std::signbit(value)) *out++ = '-';
    out = std::to_chars(out, out + 16, static_cast<std::uint64_t>(std::fabs(wide))).ptr;
    *out++ = '.';
    *out++ = '0';
    return out;
  }
  // A fraction must read back.
  const double hundredths = std::nearbyint(wide * 100.0);
  if (static_cast<F>(hundredths / 100.0) != value) return nullptr;
  if (std::signbit(value)) *out++ = '-';
  auto n = static_cast<std::uint64_t>(std::fabs(hundredths));
  out = std::to_chars(out, out + 16, n / 100).ptr;
  *out++ = '.';
  n %= 100;
  *out++ = static_cast<char>('0' + n / 10);
  if (n % 10 != 0) *out++ = static_cast<char>('0' + n % 10);
  return out;
}

// Plain when the decimal exponent lies in [min_plain, max_plain].
template <class F>
char* write_json_of(char* out, F value, int min_plain, int max_plain) noexcept {
  const Shortest s = shortest(value);
  if (s.exponent >= min_plain && s.exponent <= max_plain) return write_positional(out, s, 1);
  return write_exponential(out, s);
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
  if (decimals == 0 && std::fabs(value) < 0x1p53) {
    // Most such texts are whole amounts; below 2^53 the fraction of the value
    // is exact, so the rounding (ties to even) can be decided from it without
    // the general digit generation.
    double whole = std::trunc(value);
    const double rest = std::fabs(value - whole);
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += std::copysign(1.0, value);
    char buf[24];
    char* end = buf;
    if (std::signbit(whole)) *end++ = '-';
    end = std::to_chars(end, buf + sizeof buf, static_cast<std::uint64_t>(std::fabs(whole))).ptr;
    out.append(buf, end);
    return;
  }
  // The largest double has 309 integral digits; the fraction adds `decimals`.
  // Ordinary fractions are written on the stack, so that a short text never
  // takes a block of the heap on its way.
  constexpr int kStackDecimals = 32;
  if (decimals <= kStackDecimals) {
    char buf[320 + kStackDecimals];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, result.ptr);
    return;
  }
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

// A double below 10^6 and a float below 1000 (a float has about seven digits).
char* write_json_number(char* out, double value) noexcept {
  if (char* end = write_hundredths<double, 1000000>(out, value)) return end;
  return write_json_of(out, value, -5, 15);
}

char* write_json_number(char* out, float value) noexcept {
  if (char* end = write_hundredths<float, 1000>(out, value)) return end;
  return write_json_of(out, value, -6, 12);
}

void append_json_number(std::string& out, double value) {
  char buf[kMaxJsonNumber];
  out.append(buf, write_json_number(buf, value));
}

Filling::Filling(std::string_view pattern, std::span<const FillArg> args)
    : pattern_(pattern), args_(args), size_(pattern.size()) {
  if (args.size() > kMaxArgs) throw std::invalid_argument("a text pattern takes at most 8 arguments");
  const char* const first = pattern.data();
  const char* const last = first + pattern.size();
  // A "{" found by memchr and then its "}": the scan is the library's.
  for (const char* at = first; at < last;) {
    const auto* open = static_cast<const char*>(std::memchr(at, '{', static_cast<std::size_t>(last - at)));
    if (open == nullptr || open + 1 == last) break;
    if (open[1] != '}') {
      at = open + 1;
      continue;
    }
    if (hole_count_ == args.size()) throw std::invalid_argument("a text pattern has more {} than arguments");
    holes_[hole_count_] = static_cast<std::size_t>(open - first);
    size_ = size_ - 2 + args[hole_count_].view().size();
    ++hole_count_;
    at = open + 2;
  }
}

char* Filling::write(char* out) const noexcept {
  // memcpy is not given the null pointer of an empty view, even for no bytes.
  const auto put = [&out](const char* data, std::size_t size) noexcept {
    if (size != 0) std::memcpy(out, data, size);
    out += size;
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i < hole_count_; ++i) {
    put(pattern_.data() + from, holes_[i] - from);
    const std::string_view arg = args_[i].view();
    put(arg.data(), arg.size());
    from = holes_[i] + 2;
  }
  put(pattern_.data() + from, pattern_.size() - from);
  return out;
}

std::string Filling::text() const {
  std::string out(size_, '\0');
  write(out.data());
  return out;
}

void append_json_number(std::string& out, float value) {
  char buf[kMaxJsonNumber];
  out.append(buf, write_json_number(buf, value));
}

}  // namespace dadeduzevov
