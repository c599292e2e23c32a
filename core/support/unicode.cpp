#include "core/support/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace dadeduzevov {
namespace {

bool is_ascii_space(unsigned char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decodes the code point that ends at text[end - 1]; sets start to its first
// byte. Returns -1 for an invalid sequence (start = end - 1).
int32_t previous_code_point(std::string_view text, std::size_t end, std::size_t& start) noexcept {
  int32_t i = static_cast<int32_t>(end);
  UChar32 c;
  U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
  start = static_cast<std::size_t>(i);
  return c;
}

}  // namespace

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return is_ascii_space(static_cast<unsigned char>(c));
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

int32_t next_code_point(std::string_view text, std::size_t& i) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  auto pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s, pos, length, c);
  i = static_cast<std::size_t>(pos);
  return c;
}

std::string_view trim_start(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!is_ascii_space(b)) break;
      ++i;
      continue;
    }
    std::size_t next = i;
    const int32_t c = next_code_point(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    i = next;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) noexcept {
  std::size_t end = text.size();
  while (end > 0) {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) {
      if (!is_ascii_space(b)) break;
      --end;
      continue;
    }
    std::size_t start = end;
    const int32_t c = previous_code_point(text, end, start);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) noexcept { return trim_end(trim_start(text)); }

namespace {

// Lower-cases one run of text by ICU (UTF-8 -> UTF-16 -> lower -> UTF-8).
// The run is valid UTF-8 by construction of the caller.
void append_lower_icu(std::string_view run, std::string& out) {
  std::vector<UChar> wide(run.size() + 1);
  int32_t wide_len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, run.data(),
                static_cast<int32_t>(run.size()), &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  // Full lower-casing can grow a string (U+0130 becomes two code points).
  std::vector<UChar> lower(static_cast<std::size_t>(wide_len) * 3 + 1);
  status = U_ZERO_ERROR;
  const int32_t lower_len =
      u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_len, "", &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  std::string utf8(static_cast<std::size_t>(lower_len) * 3 + 1, '\0');
  int32_t utf8_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8_len, lower.data(), lower_len, &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  out.append(utf8.data(), static_cast<std::size_t>(utf8_len));
}

}  // namespace

std::string to_lower(std::string_view text) {
  std::string out;
  append_lower(text, out);
  return out;
}

void append_lower(std::string_view text, std::string& out) {
  // ASCII text, nearly all of it, is lower-cased in one pass with no early
  // exit (so the compiler can widen it), which also tells whether it was all
  // ASCII; other text is taken back and goes the long way below.
  const std::size_t start = out.size();
  out.resize(start + text.size());
  char* lowered = out.data() + start;
  unsigned char seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    seen |= ch;
    lowered[i] = static_cast<char>(static_cast<unsigned char>(ch - 'A') < 26 ? ch + 32 : ch);
  }
  if (seen < 0x80) return;
  out.resize(start);
  out.reserve(out.size() + text.size());
  // Split into maximal valid runs so that invalid bytes pass through as they
  // are; final sigma depends on context, so a valid run goes to ICU whole.
  std::size_t i = 0;
  std::size_t run_start = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (next_code_point(text, next) < 0) {
      append_lower_icu(text.substr(run_start, i - run_start), out);
      out.append(text.substr(i, next - i));
      run_start = next;
    }
    i = next;
  }
  append_lower_icu(text.substr(run_start), out);
}

std::string_view LowerCaseSearch::lower(std::string_view text) {
  lowered_.clear();
  append_lower(text, lowered_);
  return lowered_;
}

}  // namespace dadeduzevov
