#include "core/analyzer/profile_reader.h"

#include <rapidjson/reader.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "core/support/decode.h"
#include "core/support/numbers.h"

namespace dadeduzevov {
namespace {

// Iterative: no recursion on the input's nesting. Numbers arrive as their
// text so that integers and floats are told apart exactly and every float is
// rounded correctly by one conversion.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag;

// Nesting allowed inside skipped members. It bounds the parser's own stack
// (a few bytes per level) while still reading any sane document.
constexpr std::size_t kMaxDepth = std::size_t{1} << 20;

constexpr std::string_view kExpectedProfile = "struct DataProfile";
constexpr std::string_view kExpectedFourElements = "struct DataProfile with 4 elements";

// Each field is either a float or a count: exactly one member is set.
struct Field {
  std::string_view name;
  std::optional<double> DataProfile::*float_member;
  std::optional<std::size_t> DataProfile::*count_member;

  std::string_view expected() const { return float_member != nullptr ? "f64" : "usize"; }
};

// Declared order: also the element order of the array form.
constexpr std::array<Field, 4> kFields = {{
    {"estimated_throughput_per_sec", &DataProfile::estimated_throughput_per_sec, nullptr},
    {"average_element_size_bytes", nullptr, &DataProfile::average_element_size_bytes},
    {"key_cardinality", nullptr, &DataProfile::key_cardinality},
    {"estimated_state_size_gb", &DataProfile::estimated_state_size_gb, nullptr},
}};

// A RapidJSON input stream over a view. Unlike RapidJSON's own string
// stream it knows its length, so a NUL byte inside the text is not its end.
class ViewStream {
 public:
  using Ch = char;
  explicit ViewStream(std::string_view text) : text_(text) {}
  Ch Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  Ch Take() { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
  std::size_t Tell() const { return pos_; }
  // Writing is never used (no in-situ parsing).
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool has_float_syntax(std::string_view number) {
  return number.find_first_of(".eE") != std::string_view::npos;
}

// The error text with the position of `end`, the count of bytes up to and
// including the faulty character (or token): line 1 + line feeds before it,
// column = bytes on its line up to `end`.
std::string at_offset(std::string message, std::string_view text, std::size_t end) {
  end = std::min(end, text.size());
  const std::string_view before = text.substr(0, end);
  std::size_t line = 1;
  for (char c : before) line += c == '\n';
  const std::size_t last_feed = before.rfind('\n');
  const std::size_t column = last_feed == std::string_view::npos ? end : end - last_feed - 1;
  return decode::at(std::move(message), line, column);
}

// One JSON scalar as the handler sees it.
struct Scalar {
  enum class Kind { Null, Bool, Number, String } kind;
  bool flag = false;
  std::string_view text;
};

std::string describe(const Scalar& s) {
  switch (s.kind) {
    case Scalar::Kind::Null: return std::string(decode::kFoundNull);
    case Scalar::Kind::Bool: return decode::found_bool(s.flag);
    case Scalar::Kind::String: return decode::found_string(s.text);
    case Scalar::Kind::Number: break;
  }
  return has_float_syntax(s.text) ? decode::found_float(decode::read_decimal(s.text))
                                  : decode::found_integer(s.text);
}

// SAX handler: fills the profile from the events of the top-level value and
// skips everything below depth 1 that does not belong to a field.
class ProfileHandler {
 public:
  ProfileHandler(std::string_view text, const ViewStream& stream) : text_(text), stream_(stream) {}

  bool Null() { return scalar({Scalar::Kind::Null, false, {}}); }
  bool Bool(bool b) { return scalar({Scalar::Kind::Bool, b, {}}); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    return scalar({Scalar::Kind::Number, false, {s, n}});
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    return scalar({Scalar::Kind::String, false, {s, n}});
  }
  // Not called: numbers arrive as RawNumber.
  bool Int(int) { return true; }
  bool Uint(unsigned) { return true; }
  bool Int64(std::int64_t) { return true; }
  bool Uint64(std::uint64_t) { return true; }
  bool Double(double) { return true; }

  bool StartObject() { return start(true); }
  bool StartArray() { return start(false); }
  bool EndObject(rapidjson::SizeType) { return end(); }
  bool EndArray(rapidjson::SizeType) { return end(); }
  bool Key(const char* s, rapidjson::SizeType n, bool) { return key({s, n}); }

  DataProfile& profile() { return profile_; }
  std::string& error() { return error_; }

 private:
  // Where the value now starting goes: a field index, or one of these.
  static constexpr int kSkip = -1;
  static constexpr int kExtraElement = -2;

  int next_target() {
    if (root_is_object_) return pending_;
    const std::size_t index = elements_++;
    return index < kFields.size() ? static_cast<int>(index) : kExtraElement;
  }

  // `end` as for at_offset; returns false to stop the parser.
  bool fail(std::string message, std::size_t end) {
    error_ = at_offset(std::move(message), text_, end);
    return false;
  }

  // A fifth array element: reported where it starts.
  bool fail_extra_element() {
    std::size_t i = last_element_end_;
    while (i < text_.size() && is_json_space(text_[i])) ++i;
    if (i < text_.size() && text_[i] == ',') ++i;
    while (i < text_.size() && is_json_space(text_[i])) ++i;
    return fail("trailing characters", i + 1);
  }

  bool scalar(const Scalar& s) {
    if (depth_ == 0) return fail(decode::invalid_type(describe(s), kExpectedProfile), stream_.Tell());
    if (depth_ > 1) return true;
    const int target = next_target();
    if (target == kSkip) return true;
    if (target == kExtraElement) return fail_extra_element();
    last_element_end_ = stream_.Tell();
    return assign(kFields[static_cast<std::size_t>(target)], s);
  }

  bool assign(const Field& field, const Scalar& s) {
    if (s.kind == Scalar::Kind::Null) return true;  // stays absent
    const std::size_t end = stream_.Tell();
    if (s.kind != Scalar::Kind::Number) {
      return fail(decode::invalid_type(describe(s), field.expected()), end);
    }
    if (field.float_member != nullptr || has_float_syntax(s.text)) {
      const double value = decode::read_decimal(s.text);
      if (std::isinf(value)) return fail("number out of range", end);
      if (field.float_member == nullptr) {
        return fail(decode::invalid_type(decode::found_float(value), field.expected()), end);
      }
      profile_.*field.float_member = value;
      return true;
    }
    std::optional<std::uint64_t> count;
    if (s.text.front() == '-') {
      // Minus zero is zero, not a negative count.
      if (s.text.find_first_not_of('0', 1) == std::string_view::npos) count = 0;
    } else {
      count = parse_u64(s.text);
    }
    if (!count) return fail(decode::invalid_value(decode::found_integer(s.text), field.expected()), end);
    profile_.*field.count_member = static_cast<std::size_t>(*count);
    return true;
  }

  bool start(bool is_object) {
    // Before the bracket is consumed: it is the faulty character.
    const std::size_t end = stream_.Tell() + 1;
    if (depth_ == 0) {
      root_is_object_ = is_object;
      depth_ = 1;
      return true;
    }
    if (depth_ == 1) {
      const int target = next_target();
      if (target == kExtraElement) return fail_extra_element();
      if (target >= 0) {
        const Field& field = kFields[static_cast<std::size_t>(target)];
        return fail(
            decode::invalid_type(is_object ? decode::kFoundMap : decode::kFoundSequence, field.expected()),
            end);
      }
    }
    if (depth_ >= kMaxDepth) return fail(std::string(decode::kRecursionLimit), end);
    ++depth_;
    return true;
  }

  bool end() {
    --depth_;
    if (depth_ == 0 && !root_is_object_ && elements_ < kFields.size()) {
      return fail(decode::invalid_length(elements_, kExpectedFourElements), stream_.Tell() + 1);
    }
    return true;
  }

  bool key(std::string_view name) {
    if (depth_ != 1) return true;
    pending_ = kSkip;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (name != kFields[i].name) continue;
      if (seen_[i]) return fail(decode::duplicate_field(name), stream_.Tell());
      seen_[i] = true;
      pending_ = static_cast<int>(i);
    }
    return true;
  }

  std::string_view text_;
  const ViewStream& stream_;
  DataProfile profile_;
  std::string error_;
  std::size_t depth_ = 0;
  bool root_is_object_ = false;
  int pending_ = kSkip;               // object form: target of the next value
  std::array<bool, 4> seen_{};        // object form: fields already given
  std::size_t elements_ = 0;          // array form: elements read
  std::size_t last_element_end_ = 0;  // array form: where the last one ended
};

// The char before `offset`, skipping white space; '\0' if none.
char previous_token_char(std::string_view text, std::size_t offset) {
  while (offset > 0) {
    const char c = text[--offset];
    if (!is_json_space(c)) return c;
  }
  return '\0';
}

// The wording of a syntax error found by the parser at `offset`.
std::string syntax_error_text(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset) {
  using namespace rapidjson;
  const bool at_eof = offset >= text.size();
  const auto c = at_eof ? '\0' : text[offset];
  const char before = previous_token_char(text, offset);
  const bool closes_after_comma = (c == ']' || c == '}') && before == ',';
  switch (code) {
    case kParseErrorDocumentEmpty: return at_eof ? "EOF while parsing a value" : "expected value";
    case kParseErrorDocumentRootNotSingular: return "trailing characters";
    case kParseErrorValueInvalid:
      if (at_eof) return before == '[' ? "EOF while parsing a list" : "EOF while parsing a value";
      if (closes_after_comma) return "trailing comma";
      // Inside a literal such as tru: the letters before it were taken.
      if (offset > 0 && text[offset - 1] >= 'a' && text[offset - 1] <= 'z') return "expected ident";
      return "expected value";
    case kParseErrorObjectMissName:
      if (at_eof) return "EOF while parsing an object";
      return closes_after_comma ? "trailing comma" : "key must be a string";
    case kParseErrorObjectMissColon: return at_eof ? "EOF while parsing an object" : "expected `:`";
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return at_eof ? "EOF while parsing an object" : "expected `,` or `}`";
    case kParseErrorArrayMissCommaOrSquareBracket:
      return at_eof ? "EOF while parsing a list" : "expected `,` or `]`";
    case kParseErrorStringUnicodeEscapeInvalidHex:
      // Reported at the backslash: \uXXXX needs six bytes.
      return offset + 6 > text.size() ? "EOF while parsing a string" : "invalid escape";
    case kParseErrorStringUnicodeSurrogateInvalid: return "lone leading surrogate in hex escape";
    case kParseErrorStringEscapeInvalid:
    case kParseErrorStringMissQuotationMark:
      if (at_eof) return "EOF while parsing a string";
      if (static_cast<unsigned char>(c) < 0x20) {
        return "control character (\\u0000-\\u001F) found while parsing a string";
      }
      return "invalid escape";
    case kParseErrorStringInvalidEncoding: return "invalid unicode code point";
    case kParseErrorNumberTooBig: return "number out of range";
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent: return at_eof ? "EOF while parsing a value" : "invalid number";
    default: return "expected value";
  }
}

}  // namespace

Result<DataProfile> read_data_profile(std::string_view json) {
  ViewStream stream(json);
  ProfileHandler handler(json, stream);
  rapidjson::Reader reader;
  const rapidjson::ParseResult parsed = reader.Parse<kParseFlags>(stream, handler);
  if (parsed.IsError()) {
    if (parsed.Code() == rapidjson::kParseErrorTermination) return Error{std::move(handler.error())};
    const std::size_t offset = parsed.Offset();
    return Error{at_offset(syntax_error_text(parsed.Code(), json, offset), json, offset + 1)};
  }
  // The parser stops at a NUL byte as if at the end; anything from there on
  // is text after the value.
  if (stream.Tell() < json.size()) {
    return Error{at_offset("trailing characters", json, stream.Tell() + 1)};
  }
  return std::move(handler.profile());
}

}  // namespace dadeduzevov
