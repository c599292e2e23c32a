#include "core/support/json_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/support/format.h"
#include "core/support/memory.h"
#include "core/support/unicode.h"

namespace dadeduzevov {

namespace {

// How far the string is sized ahead of the text at a time: its bytes are
// zeroed when sized, so a step small enough to stay in cache costs little.
constexpr std::size_t kStep = std::size_t{16} << 10;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether some byte of the word is zero (the classic bit trick: exact for
// "any", which is all that is asked).
constexpr std::uint64_t has_zero_byte(std::uint64_t w) { return (w - kOnes) & ~w & kHighBits; }

// Whether one of the 8 bytes of `w` needs more than a plain copy: a control
// byte, '"', '\\' or a byte of a multi-byte UTF-8 sequence.
constexpr bool word_needs_care(std::uint64_t w) {
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighBits;
  return ((w & kHighBits) | below_space | has_zero_byte(w ^ (kOnes * '"')) |
          has_zero_byte(w ^ (kOnes * '\\'))) != 0;
}

template <class Word>
Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <class Word>
void store(char* p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

bool word_needs_care(const char* p) { return word_needs_care(load<std::uint64_t>(p)); }

bool byte_needs_care(unsigned char b) { return b < 0x20 || b == '"' || b == '\\' || b >= 0x80; }

// 16 bytes, held in one vector register where the processor has 16-byte
// vectors, and whether one of them needs more than a plain copy.
#if defined(__SSE2__)
using Block = __m128i;
Block load_block(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store_block(char* p, Block b) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b); }
bool block_needs_care(Block v) {
  // Compared as signed bytes, those from 0x80 up are negative: "below a
  // space" takes them in with the control bytes.
  const __m128i below_space = _mm_cmplt_epi8(v, _mm_set1_epi8(' '));
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  return _mm_movemask_epi8(_mm_or_si128(below_space, _mm_or_si128(quote, backslash))) != 0;
}
#else
struct Block {
  std::uint64_t low, high;
};
Block load_block(const char* p) { return {load<std::uint64_t>(p), load<std::uint64_t>(p + 8)}; }
void store_block(char* p, Block b) {
  store(p, b.low);
  store(p + 8, b.high);
}
bool block_needs_care(Block b) { return word_needs_care(b.low) || word_needs_care(b.high); }
#endif

// Copies `text` to `out` (room for text.size() bytes) if no byte of it needs
// more than a plain copy, and says whether it did; most texts need none
// (keys, names, fixed sentences). Up to 16 bytes the text is read as two
// words, or two halves of one, each straight from the text and overlapping
// where they must (a byte looked at twice changes no answer; below 4 bytes
// the missing ones are spaces), and written back the same way. A longer text
// is checked and copied 16 bytes at a time in one pass, the last block
// overlapping; a text that needs care is then written again from its start.
bool copy_plain(char* out, std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  constexpr std::uint64_t kSpaces = kOnes * ' ';
  if (n > 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) {
      const Block block = load_block(p + i);
      if (block_needs_care(block)) return false;
      store_block(out + i, block);
    }
    const Block last = load_block(p + n - 16);
    if (block_needs_care(last)) return false;
    store_block(out + n - 16, last);
  } else if (n >= 8) {
    const auto first = load<std::uint64_t>(p), last = load<std::uint64_t>(p + n - 8);
    if (word_needs_care(first) || word_needs_care(last)) return false;
    store(out, first);
    store(out + n - 8, last);
  } else if (n >= 4) {
    const auto first = load<std::uint32_t>(p), last = load<std::uint32_t>(p + n - 4);
    if (word_needs_care(first | (std::uint64_t{last} << 32))) return false;
    store(out, first);
    store(out + n - 4, last);
  } else if (n >= 2) {
    const auto first = load<std::uint16_t>(p), last = load<std::uint16_t>(p + n - 2);
    if (word_needs_care(first | (std::uint64_t{last} << 16) | (kSpaces << 32))) return false;
    store(out, first);
    store(out + n - 2, last);
  } else if (n == 1) {
    if (word_needs_care(static_cast<unsigned char>(p[0]) | (kSpaces << 8))) return false;
    out[0] = p[0];
  }
  return true;
}

// Copies a short text (a member name) with a few overlapping moves instead of
// a call into the C library, which costs more than such a copy.
void copy_short(char* out, const char* p, std::size_t n) {
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) store_block(out + i, load_block(p + i));
    store_block(out + n - 16, load_block(p + n - 16));
  } else if (n >= 8) {
    const auto first = load<std::uint64_t>(p), last = load<std::uint64_t>(p + n - 8);
    store(out, first);
    store(out + n - 8, last);
  } else if (n >= 4) {
    const auto first = load<std::uint32_t>(p), last = load<std::uint32_t>(p + n - 4);
    store(out, first);
    store(out + n - 4, last);
  } else if (n != 0) {
    out[0] = p[0];
    out[n / 2] = p[n / 2];
    out[n - 1] = p[n - 1];
  }
}

}  // namespace

char* JsonWriter::quoted(std::string_view text, std::size_t after) {
  const std::size_t n = text.size();
  char* p = room(n + 2 + after);
  if (copy_plain(p + 1, text)) {
    p[0] = '"';
    p[n + 1] = '"';
    return p + n + 2;
  }
  put('"');
  append_escaped(text);
  put('"');
  return room(after);
}

void JsonWriter::reserve(std::size_t bytes) {
  const auto used = static_cast<std::size_t>(pos_ - out_.data());
  out_.reserve(used + bytes);
  advise_huge_pages(out_.data(), out_.capacity());
  pos_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void JsonWriter::grow(std::size_t bytes) {
  const auto used = static_cast<std::size_t>(pos_ - out_.data());
  // Within the capacity one step at a time; beyond it the string doubles.
  out_.resize(std::max(used + bytes, std::min(out_.capacity(), out_.size() + kStep)));
  pos_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void JsonWriter::put(std::string_view text) {
  // An empty view may hold no pointer at all, which memcpy must not see.
  if (text.empty()) return;
  std::memcpy(room(text.size()), text.data(), text.size());
  pos_ += text.size();
}

void JsonWriter::separate() { pos_ = member_separator_at(room(2 * depth_ + 2)); }

char* JsonWriter::member_separator_at(char* p) {
  if (non_empty_) *p++ = ',';
  non_empty_ = true;
  if (layout_ == Layout::Pretty) {
    const std::size_t indent = 2 * depth_;
    *p++ = '\n';
    std::memset(p, ' ', indent);
    p += indent;
  }
  return p;
}

void JsonWriter::open(char bracket) {
  before_value();
  put(bracket);
  ++depth_;
  non_empty_ = false;
}

void JsonWriter::close(char bracket) {
  const bool had_elements = depth_ != 0 && non_empty_;
  if (depth_ != 0) --depth_;
  if (had_elements && layout_ == Layout::Pretty) {
    const std::size_t indent = 2 * depth_;
    char* p = room(indent + 1);
    *p++ = '\n';
    std::memset(p, ' ', indent);
    pos_ = p + indent;
  }
  put(bracket);
  non_empty_ = true;
}

char* JsonWriter::name_then(std::string_view name, std::size_t after) {
  before_value();
  char* p = quoted(name, after + 2);
  *p++ = ':';
  if (layout_ == Layout::Pretty) *p++ = ' ';
  return p;
}

// A member is always inside an object, so never first at the top and never
// right after a key: its separator needs none of before_value's tests.
char* JsonWriter::name_then(JsonName name, std::size_t after) {
  char* p = member_separator_at(room(2 * depth_ + 2 + name.size() + 4 + after));
  *p = '"';
  copy_short(p + 1, name.data(), name.size());
  p += name.size() + 1;
  *p++ = '"';
  *p++ = ':';
  if (layout_ == Layout::Pretty) *p++ = ' ';
  return p;
}

void JsonWriter::key(JsonName name) {
  pos_ = name_then(name, 0);
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  pos_ = quoted(text, 0);
}

void JsonWriter::member(JsonName name, std::string_view text) {
  pos_ = name_then(name, text.size() + 2);
  pos_ = quoted(text, 0);
}

template <class F>
char* JsonWriter::number_at(char* out, F value) {
  if (std::isfinite(value)) return write_json_number(out, value);
  std::memcpy(out, "null", 4);
  return out + 4;
}

void JsonWriter::member(std::string_view name, double value) {
  pos_ = number_at(name_then(name, kMaxJsonNumber), value);
}

void JsonWriter::member(JsonName name, float value) {
  pos_ = number_at(name_then(name, kMaxJsonNumber), value);
}

void JsonWriter::member(JsonName name, const std::optional<double>& value) {
  key(name);
  number_or_null(value);
}

void JsonWriter::number(double value) {
  before_value();
  pos_ = number_at(room(kMaxJsonNumber), value);
}

void JsonWriter::number(float value) {
  before_value();
  pos_ = number_at(room(kMaxJsonNumber), value);
}

void JsonWriter::null() {
  before_value();
  put(std::string_view("null", 4));
}

void JsonWriter::string_or_null(const std::optional<std::string>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonWriter::number_or_null(const std::optional<double>& value) {
  if (value) {
    number(*value);
  } else {
    null();
  }
}

void JsonWriter::append_escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no escape in one append.
    std::size_t run = i;
    while (run + 8 <= text.size() && !word_needs_care(text.data() + run)) run += 8;
    while (run < text.size() && !byte_needs_care(static_cast<unsigned char>(text[run]))) ++run;
    put(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      std::size_t next = i;
      if (next_code_point(text, next) < 0) {
        if (!error_) error_ = Error{"invalid UTF-8 in a JSON string"};
      }
      put(text.substr(i, next - i));
      i = next;
      continue;
    }
    put('\\');
    switch (b) {
      case '"': put('"'); break;
      case '\\': put('\\'); break;
      case '\b': put('b'); break;
      case '\f': put('f'); break;
      case '\n': put('n'); break;
      case '\r': put('r'); break;
      case '\t': put('t'); break;
      default:
        put(std::string_view("u00", 3));
        put(kHex[b >> 4]);
        put(kHex[b & 0xf]);
    }
    ++i;
  }
}

Result<std::string> JsonWriter::finish() && {
  if (error_) return std::move(*error_);
  out_.resize(static_cast<std::size_t>(pos_ - out_.data()));
  return std::move(out_);
}

}  // namespace dadeduzevov
