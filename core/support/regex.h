// Regexes compiled once per process. Each pattern is a function-local static
// (thread-safe initialisation; RE2 objects are safe for concurrent use), so a
// call never pays for compilation after the first.
//
//   const RE2& pattern() { static const RE2 re(R"(key_by\(([^)]*)\))"); return re; }
//
// Patterns that must be Unicode-aware spell the Unicode forms out, since
// RE2's \d, \s and \b are ASCII-only; the pieces below keep those forms in
// one place.
#pragma once

#include <re2/re2.h>

namespace dadeduzevov::regex {

// One Unicode decimal digit (\d of a Unicode-aware engine).
inline constexpr const char* kDigit = R"(\p{Nd})";
// One character with the Unicode White_Space property (\s of a Unicode-aware engine).
inline constexpr const char* kSpace =
    R"([\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}])";

}  // namespace dadeduzevov::regex
