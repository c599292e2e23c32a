#include "core/support/json_writer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/support/format.h"
#include "core/support/memory.h"
#include "core/support/unicode.h"

namespace dadeduzevov {

void JsonWriter::reserve(std::size_t bytes) {
  out_.reserve(bytes);
  advise_huge_pages(out_.data(), out_.capacity());
}

void JsonWriter::newline_indent(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (non_empty_.empty()) return;  // the top-level value
  if (non_empty_.back()) out_ += ',';
  non_empty_.back() = true;
  if (layout_ == Layout::Pretty) newline_indent(non_empty_.size());
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  non_empty_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool had_elements = !non_empty_.empty() && non_empty_.back();
  if (!non_empty_.empty()) non_empty_.pop_back();
  if (had_elements && layout_ == Layout::Pretty) newline_indent(non_empty_.size());
  out_ += bracket;
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_quoted(name);
  out_ += layout_ == Layout::Pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_quoted(text);
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

template <class F>
void JsonWriter::finite_or_null(F value) {
  before_value();
  if (std::isfinite(value)) {
    append_json_number(out_, value);
  } else {
    out_ += "null";
  }
}

void JsonWriter::number(double value) { finite_or_null(value); }
void JsonWriter::number(float value) { finite_or_null(value); }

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

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether some byte of the word is zero (the classic bit trick: exact for
// "any", which is all that is asked).
constexpr std::uint64_t has_zero_byte(std::uint64_t w) { return (w - kOnes) & ~w & kHighBits; }

// Whether one of the 8 bytes at `p` needs more than a plain copy: a control
// byte, '"', '\\' or a byte of a multi-byte UTF-8 sequence.
bool word_needs_care(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighBits;
  return ((w & kHighBits) | below_space | has_zero_byte(w ^ (kOnes * '"')) |
          has_zero_byte(w ^ (kOnes * '\\'))) != 0;
}

bool byte_needs_care(unsigned char b) { return b < 0x20 || b == '"' || b == '\\' || b >= 0x80; }

}  // namespace

void JsonWriter::append_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no escape in one append.
    std::size_t run = i;
    while (run + 8 <= text.size() && !word_needs_care(text.data() + run)) run += 8;
    while (run < text.size() && !byte_needs_care(static_cast<unsigned char>(text[run]))) ++run;
    out_.append(text, i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      std::size_t next = i;
      if (next_code_point(text, next) < 0) {
        if (!error_) error_ = Error{"invalid UTF-8 in a JSON string"};
      }
      out_.append(text, i, next - i);
      i = next;
      continue;
    }
    out_ += '\\';
    switch (b) {
      case '"': out_ += '"'; break;
      case '\\': out_ += '\\'; break;
      case '\b': out_ += 'b'; break;
      case '\f': out_ += 'f'; break;
      case '\n': out_ += 'n'; break;
      case '\r': out_ += 'r'; break;
      case '\t': out_ += 't'; break;
      default:
        out_ += "u00";
        out_ += kHex[b >> 4];
        out_ += kHex[b & 0xf];
    }
    ++i;
  }
  out_ += '"';
}

Result<std::string> JsonWriter::finish() && {
  if (error_) return std::move(*error_);
  return std::move(out_);
}

}  // namespace dadeduzevov
