// Unicode-aware text helpers shared by the parsers: trimming by the Unicode
// White_Space property and full lower-casing (root locale: final sigma,
// U+0130). Each takes an ASCII fast path first; input is UTF-8, and bytes
// that are not valid UTF-8 are never treated as white space.
#pragma once

#include <string>
#include <string_view>

namespace dadeduzevov {

// Unicode White_Space property of one code point.
bool is_white_space(char32_t c) noexcept;

std::string_view trim_start(std::string_view text) noexcept;
std::string_view trim_end(std::string_view text) noexcept;
std::string_view trim(std::string_view text) noexcept;

// Full Unicode lower-casing (root locale). Invalid UTF-8 sequences are kept
// byte for byte.
std::string to_lower(std::string_view text);
// The same, appended to `out`.
void append_lower(std::string_view text, std::string& out);

// Decodes the code point at text[i] and advances i; returns -1 (and advances
// one byte) for an invalid sequence.
int32_t next_code_point(std::string_view text, std::size_t& i) noexcept;

}  // namespace dadeduzevov
