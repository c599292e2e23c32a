// Text scanning shared by the Flink and Spark parsers. Their recognisers are
// regular expressions over the whole text or over one line; these helpers
// answer the same questions in a bounded number of linear passes:
//
// - a literal search jumps to the first place a match can start, and RE2
//   takes over from there, so a pattern that is absent costs one fast scan;
// - literal alternations (`a|b|c`) are scanned directly, leftmost-first, with
//   non-overlapping counts, without RE2;
// - per-line questions walk the text from one candidate to the next and map
//   each candidate to its line, instead of testing every line.
//
// Patterns are written as a Unicode-aware engine reads them; `unicode_pattern`
// spells their \d and \s out for RE2, whose own forms are ASCII-only.
#pragma once

#include <re2/re2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/lifetime_bound.h"
#include "core/support/lines.h"

namespace dadeduzevov::frameworks {

// A pattern with \d and \s rewritten to their Unicode forms (\p{Nd} and the
// White_Space class) for RE2. A \b, whose Unicode form RE2 cannot express,
// is refused (std::logic_error): such a test is written by hand instead.
std::string unicode_pattern(std::string_view pattern);

// Returns `re` after checking that it compiled. Patterns are constants, so a
// failure is a programming error (std::logic_error), never an error result.
const RE2& checked(const RE2& re);

// A pattern text usable as a template argument.
template <std::size_t N>
struct PatternText {
  constexpr PatternText(const char (&text)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  char chars[N];
};

// The pattern, in Unicode form, compiled once per process on first use.
//
//   const RE2& timeout() { return compiled<R"(set_timeout\(\s*(\d+))">(); }
template <PatternText Text>
const RE2& compiled() {
  static const RE2 re(unicode_pattern(Text.chars));
  return checked(re);
}

// Offset of the first `needle` in text at or after `from`, or npos.
std::size_t find_literal(std::string_view text, std::string_view needle, std::size_t from = 0) noexcept;
inline bool contains(std::string_view text, std::string_view needle) noexcept {
  return find_literal(text, needle) != std::string_view::npos;
}

// True when the character at text[pos] is not a Unicode word character
// (Alphabetic, Mark, Decimal_Number, Connector_Punctuation, Join_Control),
// or pos is the end: a word boundary after a word character. An invalid
// UTF-8 sequence counts as a non-word character.
bool word_ends_at(std::string_view text, std::size_t pos) noexcept;

// One alternative of a literal alternation; `word_end` requires a word
// boundary right after it (`Timer\b`).
struct Literal {
  std::string_view text;
  bool word_end = false;
};

struct LiteralMatch {
  std::size_t pos = 0;
  std::size_t alternative = 0;  // index in the alternation
  std::string_view text;        // the matched literal
};

// An alternation of literals with leftmost-first semantics: the match that
// starts first wins, and at one position the alternatives are tried in their
// order. Immutable after construction; keep one per process.
class LiteralSet {
 public:
  LiteralSet(std::initializer_list<Literal> alternatives);

  // The first match starting at or after `from`; its text views `text`.
  std::optional<LiteralMatch> find(std::string_view text DADEDUZEVOV_LIFETIME_BOUND,
                                   std::size_t from = 0) const noexcept;
  // Non-overlapping matches, scanning left to right.
  std::size_t count(std::string_view text) const noexcept;

 private:
  std::optional<LiteralMatch> match_at(std::string_view text, std::size_t pos) const noexcept;

  std::optional<LiteralMatch> scan(std::string_view text, std::size_t from) const noexcept;
  std::optional<LiteralMatch> find_by_lead(std::string_view text, std::size_t from) const noexcept;
  std::optional<LiteralMatch> find_by_openings(std::string_view text, std::size_t from) const noexcept;

  std::vector<Literal> alternatives_;
  // Bit k: alternative k has this byte first (second); a one-byte
  // alternative admits any second byte. Both must hold for a candidate.
  std::array<std::uint32_t, 256> by_first_byte_{};
  std::array<std::uint32_t, 256> by_second_byte_{};
  std::uint32_t one_byte_ = 0;  // the one-byte alternatives, all that fit at the last byte
  // The distinct openings (first bytes, up to three, as many as the shortest
  // alternative has) for a scan of 16 starts at a time; unused when an
  // alternative is a single byte.
  std::vector<std::string_view> openings_;
  std::size_t opening_size_ = 0;
  // When every alternative has one of at most two bytes at the same offset
  // (method calls all open with '.'), or an upper-case letter from one range
  // (class names), only the places of such bytes are candidates: a search for
  // them is much cheaper than one for every opening, and they are rare in code.
  enum class Lead : std::uint8_t { kNone, kBytes, kRange };
  Lead lead_ = Lead::kNone;
  std::size_t lead_offset_ = 0;
  std::array<char, 2> lead_bytes_{};  // kBytes: the bytes (twice one); kRange: lowest, highest
};

// Group 1 of the first match of `re` in text, absent when there is none. For
// a pattern every match of which starts with the literal `lead`: RE2 tries
// the first `lead` alone, then searches on from there if it must. At most
// two linear runs, whatever the text.
std::optional<std::string_view> first_group(std::string_view text DADEDUZEVOV_LIFETIME_BOUND,
                                            std::string_view lead, const RE2& re) noexcept;

// `first_group` read as an unsigned 64-bit number: absent when there is no
// match, and when the digits leave the range or are not ASCII (a Unicode \d
// admits other decimal digits too).
std::optional<std::uint64_t> first_count(std::string_view text, std::string_view lead,
                                         const RE2& re) noexcept;

// Calls visit(line, pos) for each line holding `literal`, with pos its first
// occurrence on the line, in line order.
template <class Visit>
void for_each_line_with(std::string_view text, std::string_view literal, Visit visit) {
  const auto find = [literal](std::string_view t, std::size_t from) {
    return find_literal(t, literal, from);
  };
  for_each_line_found(text, find, visit);
}

// Index of the first line on which `re` matches within the line alone, for a
// pattern whose matches start with `lead`; absent when no line does (a match
// of the whole text may still span a line break).
std::optional<std::size_t> first_matching_line(std::string_view text, std::string_view lead,
                                               const RE2& re) noexcept;

}  // namespace dadeduzevov::frameworks
