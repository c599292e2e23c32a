// A small streaming JSON writer whose output is fixed byte for byte:
//   - strings: \" and \\; \b \f \n \r \t; other bytes below 0x20 as \u00xx
//     (lower-case hex); everything else, "/" and non-ASCII included, as it is;
//   - numbers: the JSON number form of core/support/format.h at the value's
//     own width, so a float 0.85f is 0.85 and a double 3 is 3.0; NaN and
//     infinities are written null;
//   - Pretty: every element and member on its own line, two spaces per level,
//     "key": value, empty containers as [] and {}, no final newline.
//     Compact: the same tokens with no white space at all.
//
//   JsonWriter w(JsonWriter::Layout::Pretty);
//   w.begin_object(); w.key("a"); w.number(3.0); w.end_object();   // or w.member("a", 3.0)
//   Result<std::string> text = std::move(w).finish();   // {\n  "a": 3.0\n}
//
// The caller keeps the calls well nested (a key before each member value).
// A string that is not valid UTF-8 makes finish() return an error rather than
// write text that is not JSON. Not thread-safe; one writer per output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace dadeduzevov {

// A member name known when the program is built, such as "analyzer_name".
// It is checked then to need no escape, so that writing it is a plain copy;
// a name that would need one does not compile.
class JsonName {
 public:
  consteval JsonName(const char* text) : text_(text), size_(0) {
    for (; text[size_] != '\0'; ++size_) {
      const auto c = static_cast<unsigned char>(text[size_]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') throw "a JsonName must need no escape";
    }
  }
  constexpr const char* data() const noexcept { return text_; }
  constexpr std::size_t size() const noexcept { return size_; }

 private:
  const char* text_;
  std::size_t size_;
};

class JsonWriter {
 public:
  enum class Layout { Compact, Pretty };

  explicit JsonWriter(Layout layout) : layout_(layout), pos_(out_.data()), end_(pos_) {}
  // It points into its own buffer, which may be inside the object itself.
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Room for `bytes` of output, so that a large output is not copied each
  // time it outgrows its buffer.
  void reserve(std::size_t bytes);

  // The key of the next object member.
  void key(JsonName name);
  // A whole member: the key, then the value.
  void member(JsonName name, std::string_view text);
  void member(JsonName name, float value);
  void member(JsonName name, const std::optional<double>& value);  // absent: null
  // A member whose name is made at run time (a map's key), escaped as needed.
  void member(std::string_view name, double value);

  void string(std::string_view text);
  void number(double value);
  void number(float value);
  void null();

  // Absent values are written null.
  void string_or_null(const std::optional<std::string>& text);
  void number_or_null(const std::optional<double>& value);

  // The text written so far, or the first error.
  Result<std::string> finish() &&;

 private:
  void open(char bracket);
  void close(char bracket);
  // Separator and indentation before a value (not after a key).
  void before_value() {
    if (after_key_) {
      after_key_ = false;
    } else if (depth_ != 0) {
      separate();
    }
  }
  void separate();
  // Writes `text` as a JSON string; returns where the output now ends, with
  // room for `after` more bytes there.
  char* quoted(std::string_view text, std::size_t after);
  void append_escaped(std::string_view text);
  // Separator and key; returns where the value goes, with room for `after`
  // bytes there.
  char* name_then(std::string_view name, std::size_t after);
  char* name_then(JsonName name, std::size_t after);
  // The separator and indentation before a member, written at `p`, which has
  // room for them (2 * depth_ + 2 bytes); returns where the member goes.
  char* member_separator_at(char* p);
  // Writes the number, or null, at `out` (room for kMaxJsonNumber bytes).
  template <class F>
  static char* number_at(char* out, F value);

  // Where the next `bytes` bytes go; they must then be written and pos_
  // moved past them.
  char* room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - pos_) < bytes) grow(bytes);
    return pos_;
  }
  void grow(std::size_t bytes);
  void put(char c) {
    *room(1) = c;
    ++pos_;
  }
  void put(std::string_view text);

  Layout layout_;
  // The text is [out_.data(), pos_); out_ is sized a step ahead of it, up to
  // end_, so that each piece is written straight into place instead of being
  // appended (an append checks and updates the string's length every time).
  std::string out_;
  char* pos_;
  char* end_;
  // How many containers are open, and whether the innermost one holds an
  // element yet. Only the innermost one's answer is ever asked: a container
  // that closes is an element of the one around it, which therefore holds one.
  std::size_t depth_ = 0;
  bool non_empty_ = false;
  bool after_key_ = false;
  std::optional<Error> error_;
};

}  // namespace dadeduzevov
