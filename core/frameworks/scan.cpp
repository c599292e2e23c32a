#include "core/frameworks/scan.h"

#include <unicode/uchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/support/numbers.h"
#include "core/support/regex.h"
#include "core/support/unicode.h"

namespace dadeduzevov::frameworks {
namespace {

// How many opening bytes of a literal set are filtered on at once.
constexpr std::size_t kLongestOpening = 3;

bool starts_with_at(std::string_view text, std::size_t pos, std::string_view word) noexcept {
  return text.size() - pos >= word.size() && std::memcmp(text.data() + pos, word.data(), word.size()) == 0;
}

#if defined(__SSE2__)
__m128i load16(const char* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

bool is_word_code_point(UChar32 c) noexcept {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  constexpr std::uint32_t kWordCategories = U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
  return (U_GET_GC_MASK(c) & kWordCategories) != 0 || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
         u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

}  // namespace

std::string unicode_pattern(std::string_view pattern) {
  const std::string_view space = regex::kSpace;
  std::string out;
  out.reserve(pattern.size() + 64);
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '\\' || i + 1 == pattern.size()) {
      if (c == '[') in_class = true;
      if (c == ']') in_class = false;
      out += c;
      continue;
    }
    const char escaped = pattern[++i];
    switch (escaped) {
      case 'd':
        out += regex::kDigit;  // a property escape is valid inside a class too
        break;
      case 's':
        // Inside a class only the members of the White_Space class belong.
        out += in_class ? space.substr(1, space.size() - 2) : space;
        break;
      case 'b':
      case 'B': throw std::logic_error("word boundaries are tested by hand: " + std::string(pattern));
      default:
        out += '\\';
        out += escaped;
        break;
    }
  }
  return out;
}

const RE2& checked(const RE2& re) {
  if (!re.ok()) throw std::logic_error("constant pattern does not compile: " + re.error());
  return re;
}

std::size_t find_literal(std::string_view text, std::string_view needle, std::size_t from) noexcept {
  const std::size_t n = needle.size();
  if (from > text.size() || text.size() - from < n) return std::string_view::npos;
  if (n == 0) return from;
  const char* data = text.data();
#if defined(__SSE2__)
  // Sixteen starts at a time, kept only where the first two and the last
  // byte of the needle fit; few survive, and only those are compared in full.
  if (n >= 3) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    const std::size_t starts_end = text.size() - n + 1;  // one past the last possible start
    for (; from + 16 <= starts_end; from += 16) {
      const __m128i fit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load16(data + from), first),
                                                      _mm_cmpeq_epi8(load16(data + from + 1), second)),
                                        _mm_cmpeq_epi8(load16(data + from + n - 1), last));
      for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(fit)); mask != 0; mask &= mask - 1) {
        const std::size_t pos = from + static_cast<std::size_t>(std::countr_zero(mask));
        if (std::memcmp(data + pos + 1, needle.data() + 1, n - 2) == 0) return pos;
      }
    }
  }
#endif
  const void* hit = memmem(data + from, text.size() - from, needle.data(), n);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
}

bool word_ends_at(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return true;
  // At most one code point is read, from a short view, whatever the text's size.
  const std::string_view rest = text.substr(pos, 4);
  std::size_t i = 0;
  const int32_t c = next_code_point(rest, i);
  return c < 0 || !is_word_code_point(c);
}

LiteralSet::LiteralSet(std::initializer_list<Literal> alternatives) : alternatives_(alternatives) {
  if (alternatives_.size() > 32) throw std::logic_error("too many alternatives in a literal set");
  for (std::size_t k = 0; k < alternatives_.size(); ++k) {
    const std::string_view text = alternatives_[k].text;
    if (text.empty()) throw std::logic_error("empty literal in a literal set");
    const std::uint32_t bit = std::uint32_t{1} << k;
    by_first_byte_[static_cast<unsigned char>(text[0])] |= bit;
    if (text.size() == 1) {
      one_byte_ |= bit;
      for (std::uint32_t& second : by_second_byte_) second |= bit;
      continue;
    }
    by_second_byte_[static_cast<unsigned char>(text[1])] |= bit;
  }
  opening_size_ = kLongestOpening;
  for (const Literal& alt : alternatives_) opening_size_ = std::min(opening_size_, alt.text.size());
  for (const Literal& alt : alternatives_) {
    const std::string_view opening = alt.text.substr(0, opening_size_);
    if (std::find(openings_.begin(), openings_.end(), opening) == openings_.end()) {
      openings_.push_back(opening);
    }
  }
  // The offset with the fewest distinct bytes leads, if it has at most two;
  // failing that, the one with the narrowest range of upper-case letters.
  std::size_t fewest = lead_bytes_.size() + 1;
  for (std::size_t offset = 0; offset < opening_size_; ++offset) {
    std::string distinct;
    for (const Literal& alt : alternatives_) {
      if (distinct.find(alt.text[offset]) == std::string::npos) distinct += alt.text[offset];
    }
    if (distinct.size() >= fewest) continue;
    fewest = distinct.size();
    lead_ = Lead::kBytes;
    lead_offset_ = offset;
    lead_bytes_ = {distinct.front(), distinct.back()};
  }
  if (lead_ != Lead::kNone) return;
  for (std::size_t offset = 0; offset < opening_size_; ++offset) {
    char low = 'Z';
    char high = 'A';
    for (const Literal& alt : alternatives_) {
      low = std::min(low, alt.text[offset]);
      high = std::max(high, alt.text[offset]);
    }
    if (low < 'A' || high > 'Z') continue;
    if (lead_ == Lead::kRange && high - low >= lead_bytes_[1] - lead_bytes_[0]) continue;
    lead_ = Lead::kRange;
    lead_offset_ = offset;
    lead_bytes_ = {low, high};
  }
}

std::optional<LiteralMatch> LiteralSet::match_at(std::string_view text, std::size_t pos) const noexcept {
  std::uint32_t bits = by_first_byte_[static_cast<unsigned char>(text[pos])];
  if (pos + 1 < text.size()) {
    bits &= by_second_byte_[static_cast<unsigned char>(text[pos + 1])];
  } else {
    bits &= one_byte_;
  }
  // Bits go from the first alternative up, so the earliest listed one wins.
  for (; bits != 0; bits &= bits - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(bits));
    const Literal& alt = alternatives_[k];
    if (!starts_with_at(text, pos, alt.text)) continue;
    if (alt.word_end && !word_ends_at(text, pos + alt.text.size())) continue;
    return LiteralMatch{pos, k, text.substr(pos, alt.text.size())};
  }
  return std::nullopt;
}

std::optional<LiteralMatch> LiteralSet::scan(std::string_view text, std::size_t from) const noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t pos = from; pos < text.size(); ++pos) {
    if (by_first_byte_[bytes[pos]] == 0) continue;
    if (auto m = match_at(text, pos)) return m;
  }
  return std::nullopt;
}

std::optional<LiteralMatch> LiteralSet::find(std::string_view text, std::size_t from) const noexcept {
  return lead_ != Lead::kNone ? find_by_lead(text, from) : find_by_openings(text, from);
}

std::optional<LiteralMatch> LiteralSet::find_by_lead(std::string_view text, std::size_t from) const noexcept {
#if defined(__SSE2__)
  // Sixty-four starts at a time: a start is a candidate only when its lead
  // byte is one of the set's, and the byte tables in match_at reject most
  // candidates before any comparison.
  const bool range = lead_ == Lead::kRange;
  const __m128i lead0 = _mm_set1_epi8(lead_bytes_[0]);
  const __m128i lead1 = _mm_set1_epi8(lead_bytes_[1]);
  // For a range, lowest..highest moved to the bottom of the signed bytes.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - lead_bytes_[0]));
  const __m128i past_high = _mm_set1_epi8(static_cast<char>(-128 + (lead_bytes_[1] - lead_bytes_[0]) + 1));
  const char* data = text.data();
  for (; from + lead_offset_ + 64 < text.size(); from += 64) {
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < 4; ++part) {
      const __m128i block = load16(data + from + lead_offset_ + 16 * part);
      const __m128i hits = range ? _mm_cmplt_epi8(_mm_add_epi8(block, shift), past_high)
                                 : _mm_or_si128(_mm_cmpeq_epi8(block, lead0), _mm_cmpeq_epi8(block, lead1));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * part);
    }
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t pos = from + static_cast<std::size_t>(std::countr_zero(mask));
      // pos + 1 is inside the text: the loop stops a byte short of its end.
      if ((by_first_byte_[static_cast<unsigned char>(data[pos])] &
           by_second_byte_[static_cast<unsigned char>(data[pos + 1])]) == 0) {
        continue;
      }
      if (auto m = match_at(text, pos)) return m;
    }
  }
#endif
  return scan(text, from);
}

std::optional<LiteralMatch> LiteralSet::find_by_openings(std::string_view text,
                                                         std::size_t from) const noexcept {
#if defined(__SSE2__)
  // Sixteen starts at a time: a start is a candidate only when its first
  // bytes open some alternative, which is rare in ordinary code.
  constexpr std::size_t kMaxOpenings = 32;
  const std::size_t width = opening_size_;
  const std::size_t count = openings_.size();
  if (width >= 2 && count <= kMaxOpenings) {
    __m128i bytes[kMaxOpenings][kLongestOpening];
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t j = 0; j < width; ++j) bytes[k][j] = _mm_set1_epi8(openings_[k][j]);
    }
    const char* data = text.data();
    for (; from + 15 + width <= text.size(); from += 16) {
      __m128i block[kLongestOpening];
      for (std::size_t j = 0; j < width; ++j) block[j] = load16(data + from + j);
      __m128i hits = _mm_setzero_si128();
      for (std::size_t k = 0; k < count; ++k) {
        __m128i all = _mm_cmpeq_epi8(block[0], bytes[k][0]);
        for (std::size_t j = 1; j < width; ++j) {
          all = _mm_and_si128(all, _mm_cmpeq_epi8(block[j], bytes[k][j]));
        }
        hits = _mm_or_si128(hits, all);
      }
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      for (; mask != 0; mask &= mask - 1) {
        if (auto m = match_at(text, from + static_cast<std::size_t>(std::countr_zero(mask)))) {
          return m;
        }
      }
    }
  }
#endif
  return scan(text, from);
}

std::size_t LiteralSet::count(std::string_view text) const noexcept {
  std::size_t matches = 0;
  for (std::size_t from = 0; auto m = find(text, from);) {
    ++matches;
    from = m->pos + m->text.size();  // literals are never empty, so this advances
  }
  return matches;
}

std::optional<std::string_view> first_group(std::string_view text, std::string_view lead,
                                            const RE2& re) noexcept {
  const std::size_t start = find_literal(text, lead);
  if (start == std::string_view::npos) return std::nullopt;
  // No match can begin before the first `lead`, and the patterns hold no
  // assertion that looks behind, so searching from there changes nothing.
  // Usually the first `lead` opens the match: an anchored try there is much
  // cheaper than a search, and only when it fails does the search go on.
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece found[2];
  if (!re.Match(whole, start, text.size(), RE2::ANCHOR_START, found, 2) &&
      !re.Match(whole, start + 1, text.size(), RE2::UNANCHORED, found, 2)) {
    return std::nullopt;
  }
  return std::string_view(found[1].data(), found[1].size());
}

std::optional<std::uint64_t> first_count(std::string_view text, std::string_view lead,
                                         const RE2& re) noexcept {
  const auto digits = first_group(text, lead, re);
  return digits ? parse_u64(*digits) : std::nullopt;
}

std::optional<std::size_t> first_matching_line(std::string_view text, std::string_view lead,
                                               const RE2& re) noexcept {
  LineLocator lines(text);
  for (std::size_t from = 0;;) {
    const std::size_t pos = find_literal(text, lead, from);
    if (pos == std::string_view::npos) return std::nullopt;
    const LineLocator::Line line = lines.at(pos);
    const auto line_end = static_cast<std::size_t>(line.text.data() - text.data()) + line.text.size();
    // One search covers every start in the rest of the line; the text past
    // the line's end is out of view.
    if (pos <= line_end &&
        re.Match(re2::StringPiece(text.data(), text.size()), pos, line_end, RE2::UNANCHORED, nullptr, 0)) {
      return line.index;
    }
    from = line.next;
  }
}

}  // namespace dadeduzevov::frameworks
