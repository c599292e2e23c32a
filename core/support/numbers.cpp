/*
 * Reads whole source-line texts as 64-bit integers, rejecting anything but an optional sign and
 * ASCII digits; the readers check the characters themselves, then let from_chars convert and catch
 * overflow.
 */
#include "core/support/numbers.h"

#include <charconv>

namespace dadeduzevov {
namespace {

bool all_ascii_digits(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

template <class T>
std::optional<T> parse_digits(std::string_view text) noexcept {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow gives result_out_of_range, so "18446744073709551616" is absent for uint64.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (!all_ascii_digits(text)) return std::nullopt;
  return parse_digits<std::uint64_t>(text);
}

std::optional<std::int64_t> parse_i64(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!all_ascii_digits(text)) return std::nullopt;
  if (!negative) return parse_digits<std::int64_t>(text);
  // Read the magnitude unsigned so that the most negative value fits.
  const auto magnitude = parse_digits<std::uint64_t>(text);
  if (!magnitude || *magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
  // Unsigned subtraction wraps and the cast maps it back: "-9223372036854775808" gives magnitude
  // 2^63, 0 - 2^63 stays 2^63 and becomes INT64_MIN; "-0" gives 0.
  return static_cast<std::int64_t>(0 - *magnitude);
}

}  // namespace dadeduzevov
