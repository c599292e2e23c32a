// Strict number reading for texts taken from source lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dadeduzevov {

// An optional single leading '+' then one or more ASCII digits and nothing
// else, within the unsigned 64-bit range; anything else is absent.
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept;

// The same with an optional leading '-' as well, within the signed 64-bit range.
std::optional<std::int64_t> parse_i64(std::string_view text) noexcept;

}  // namespace dadeduzevov
