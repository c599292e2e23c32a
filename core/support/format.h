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
//
// And the one way our texts are filled in: fill_in() puts its arguments, texts
// and integers, in the "{}" of a pattern, in one pass and one allocation.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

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

// One argument of fill_in(): a view of a text, or the decimal digits of an
// integer as fmt's "{}" writes them. A number with a fraction has no form
// here: its text is decided by one of the forms above (format_fixed,
// format_plain) before it is passed, so the filler never chooses digits.
class FillArg {
 public:
  template <class T>
  explicit FillArg(const T& value) noexcept {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      const std::string_view text = value;
      text_ = text.data();
      size_ = text.size();
    } else {
      static_assert(
          std::is_integral_v<T> && !is_character<T> && sizeof(T) <= 8,
          "fill_in() takes texts and integers; format a fraction with format_fixed or format_plain");
      size_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_);
    }
  }

  std::string_view view() const noexcept { return {text_ != nullptr ? text_ : digits_, size_}; }

 private:
  // fmt writes these as characters, not numbers; none of our texts takes one.
  template <class T>
  static constexpr bool is_character =
      std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
      std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

  const char* text_ = nullptr;  // null: the text is the digits below
  std::size_t size_ = 0;
  char digits_[20];  // the longest 64-bit integer, "-9223372036854775808"
};

// A pattern measured with its arguments: where each "{}" is and the size of
// the filled text, so that the text is written into room taken once. Each
// "{}" takes the next argument; arguments past the last "{}" are left unused
// (a description may use fewer than its title). The patterns are our own
// constant texts, which hold no other brace: no format options and no "{{"
// escape, and a brace outside "{}" is copied as it stands. A "{}" with no
// argument left is a fault in the pattern, and so are more than kMaxArgs
// arguments: the constructor throws std::invalid_argument. Views `pattern`
// and `args`, which must outlive it.
class Filling {
 public:
  static constexpr std::size_t kMaxArgs = 8;

  Filling(std::string_view pattern, std::span<const FillArg> args);

  std::size_t size() const noexcept { return size_; }
  // Writes size() bytes at `out`; returns their end.
  char* write(char* out) const noexcept;
  std::string text() const;

 private:
  std::string_view pattern_;
  std::span<const FillArg> args_;
  std::size_t holes_[kMaxArgs];  // where each "{}" starts in the pattern
  std::size_t hole_count_ = 0;
  std::size_t size_ = 0;
};

// The arguments of one pattern, held for a Filling.
template <class... Args>
std::array<FillArg, sizeof...(Args)> fill_args(const Args&... args) {
  static_assert(sizeof...(Args) <= Filling::kMaxArgs, "more arguments than one pattern takes");
  return {FillArg(args)...};
}

//   fill_in("Pipeline has {} sinks (fan-out)", sinks.size())   "Pipeline has 3 sinks (fan-out)"
//   fill_in("'{}' lacks error handling", name)                  "'ParseJson' lacks error handling"
template <class... Args>
std::string fill_in(std::string_view pattern, const Args&... args) {
  const auto held = fill_args(args...);
  return Filling(pattern, held).text();
}

}  // namespace dadeduzevov
