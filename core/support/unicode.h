// Unicode-aware text helpers shared by the parsers and analyzers: trimming by
// the Unicode White_Space property, full lower-casing (root locale: final
// sigma, U+0130) and keyword search in lower-cased text. Each takes an ASCII
// fast path first; input is UTF-8, and bytes that are not valid UTF-8 are
// never treated as white space.
#pragma once

#include <initializer_list>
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

// Keyword tests on texts lower-cased as by to_lower, into one buffer reused
// from call to call (an analyzer asks once per node). Not thread-safe: one
// per analysis.
class LowerCaseSearch {
 public:
  // Whether `text`, lower-cased, holds one of `words` as written: the words
  // are not lower-cased, so one holding an upper-case letter never matches,
  // and an empty word is in every text.
  template <class Words>
  bool contains_any(std::string_view text, const Words& words) {
    const std::string_view lowered = lower(text);
    for (const auto& word : words) {
      if (lowered.find(word) != std::string_view::npos) return true;
    }
    return false;
  }
  bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return contains_any<std::initializer_list<std::string_view>>(text, words);
  }

 private:
  // `text` lower-cased, valid until the next call.
  std::string_view lower(std::string_view text);

  std::string lowered_;
};

// Decodes the code point at text[i] and advances i; returns -1 (and advances
// one byte) for an invalid sequence.
int32_t next_code_point(std::string_view text, std::size_t& i) noexcept;

}  // namespace dadeduzevov
