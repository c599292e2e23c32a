/*
 * Loads one YAML document through libyaml's event parser into a flat Document, and classifies
 * plain scalar texts. Builder::run pulls events one at a time: scalars append their bytes to one
 * shared text buffer, and containers go on a stack of open ones. Each node's id waits in a shared
 * pending list until its container's end event moves the direct children into one contiguous
 * block. Anchors map names to node ids, so an alias repeats an id rather than copying a node, and
 * parse failures become one message with 1-based line and column.
 */
#include "core/support/yaml.h"

#include <fmt/format.h>
#include <yaml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/support/decode.h"

namespace dadeduzevov::yaml {
namespace {

// Offsets and counts are held in 32 bits; every node takes at least one byte
// of text, so a text below this size cannot overflow them.
constexpr std::size_t kMaxText = std::size_t{std::numeric_limits<std::int32_t>::max()};

std::uint32_t one_based(std::size_t zero_based) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(zero_based, kMaxText) + 1);
}

Mark to_mark(const yaml_mark_t& m) { return {one_based(m.line), one_based(m.column)}; }

// Line and column (in characters, as libyaml counts them) of a byte offset.
Mark mark_at_offset(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  std::size_t line = 0;
  std::size_t column = 0;
  for (char c : before) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) {
      ++column;
    }
  }
  return {one_based(line), one_based(column)};
}

std::string at(std::string message, const Mark& mark) {
  return decode::at(std::move(message), mark.line, mark.column);
}

// Owns one libyaml parser reading a text that outlives it.
class Parser {
 public:
  explicit Parser(std::string_view text) {
    // When initialisation fails, ok_ stays false, no input is set and the destructor deletes
    // nothing; run() reports a failed start.
    ok_ = yaml_parser_initialize(&parser_) == 1;
    // libyaml refuses a null input pointer, even with length 0.
    static constexpr unsigned char kEmpty[] = "";
    const auto* input = text.empty() ? kEmpty : reinterpret_cast<const unsigned char*>(text.data());
    if (ok_) yaml_parser_set_input_string(&parser_, input, text.size());
  }
  ~Parser() {
    if (ok_) yaml_parser_delete(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool ok() const { return ok_; }
  bool next(yaml_event_t& event) { return yaml_parser_parse(&parser_, &event) == 1; }

  // libyaml's problem, its position, and the context it was found in.
  std::string error_text(std::string_view text) const {
    // A memory error is reported without a position.
    if (parser_.error == YAML_MEMORY_ERROR) return "out of memory";
    std::string out =
        parser_.problem != nullptr ? parser_.problem : "libyaml parser failed but there is no error";
    // The reader (encoding) stage knows only a byte offset.
    const Mark problem = parser_.error == YAML_READER_ERROR ? mark_at_offset(text, parser_.problem_offset)
                                                            : to_mark(parser_.problem_mark);
    out = at(std::move(out), problem);
    // The context's own position is added only when it differs from the problem's, so one position
    // is never printed twice.
    if (parser_.context != nullptr) {
      fmt::format_to(std::back_inserter(out), ", {}", parser_.context);
      const Mark context = to_mark(parser_.context_mark);
      if (context.line != problem.line || context.column != problem.column) {
        fmt::format_to(std::back_inserter(out), " at line {} column {}", context.line, context.column);
      }
    }
    return out;
  }

 private:
  yaml_parser_t parser_{};
  bool ok_ = false;
};

// Owns one event; libyaml allocates its texts.
struct Event {
  yaml_event_t raw{};
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { yaml_event_delete(&raw); }
};

std::string_view anchor_of(const yaml_char_t* anchor) {
  return anchor != nullptr ? std::string_view(reinterpret_cast<const char*>(anchor)) : std::string_view();
}

// A tag that makes a plain scalar text: the non-specific "!" or !!str.
bool is_text_tag(const yaml_char_t* tag) {
  if (tag == nullptr) return false;
  const std::string_view t(reinterpret_cast<const char*>(tag));
  // Only these tags make a plain-style scalar text; any other tag, or none, leaves it to
  // resolve_plain.
  return t == "!" || t == "tag:yaml.org,2002:str";
}

}  // namespace

// Builds a Document from the event stream with an explicit stack of open
// containers; children wait in one shared list until their container closes.
class Builder {
 public:
  Result<Document> run(std::string_view text) {
    // Rejecting texts at or above kMaxText keeps every offset and count within the 32-bit fields.
    if (text.size() >= kMaxText) return Error{"YAML text too large"};
    Parser parser(text);
    if (!parser.ok()) return Error{"libyaml parser failed to start"};
    // Counts document starts; a stream with none reaches stream end with doc_ as
    // default-constructed.
    int documents = 0;
    for (;;) {
      // Declared inside the loop so each event is released at the end of its iteration, after its
      // texts have been copied into doc_; a return releases it too.
      Event event;
      if (!parser.next(event.raw)) return Error{parser.error_text(text)};
      const yaml_event_t& e = event.raw;
      const Mark mark = to_mark(e.start_mark);
      switch (e.type) {
        case YAML_STREAM_END_EVENT: return std::move(doc_);
        case YAML_DOCUMENT_START_EVENT:
          if (++documents > 1) {
            return Error{
                at("deserializing from YAML containing more than one document is not supported", mark)};
          }
          break;
        case YAML_ALIAS_EVENT: {
          // An alias attaches the anchored node's id again, so the node is shared. A container is
          // named only when it closes, so an alias inside its own container finds no anchor, or an
          // earlier node of that name.
          const auto found = anchors_.find(std::string(anchor_of(e.data.alias.anchor)));
          if (found == anchors_.end()) return Error{at("unknown anchor", mark)};
          attach(found->second);
          break;
        }
        case YAML_SCALAR_EVENT: {
          // For a scalar, the two fields after the mark hold its offset and length in texts_; the
          // offset is taken before the bytes are appended.
          Node node{Kind::Scalar, false, mark, static_cast<std::uint32_t>(doc_.texts_.size()),
                    static_cast<std::uint32_t>(e.data.scalar.length)};
          node.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && !is_text_tag(e.data.scalar.tag);
          doc_.texts_.append(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
          const NodeId id = add(node);
          attach(id);
          name(anchor_of(e.data.scalar.anchor), id);
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          // Checked before pushing, so at most kMaxDepth containers are ever open.
          if (open_.size() >= kMaxDepth) return Error{at(std::string(decode::kRecursionLimit), mark)};
          const bool is_mapping = e.type == YAML_MAPPING_START_EVENT;
          // Its child range stays 0, 0 until close() fills it.
          const NodeId id = add(Node{is_mapping ? Kind::Mapping : Kind::Sequence, false, mark, 0, 0});
          attach(id);
          // children_start marks where this container's children will begin in pending_; the
          // anchor is held back until close().
          open_.push_back({id, pending_.size(),
                           std::string(anchor_of(is_mapping ? e.data.mapping_start.anchor
                                                            : e.data.sequence_start.anchor))});
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: close(); break;
        default:  // stream start, document end
          break;
      }
    }
  }

 private:
  struct Open {
    NodeId id;
    std::size_t children_start;
    std::string anchor;
  };

  NodeId add(const Node& node) {
    doc_.nodes_.push_back(node);
    return static_cast<NodeId>(doc_.nodes_.size() - 1);
  }

  void attach(NodeId id) {
    if (open_.empty()) {
      doc_.root_ = id;
    } else {
      pending_.push_back(id);
    }
  }

  // Moves the closing container's direct children from the tail of pending_ into children_ as one
  // block; nested containers closed earlier have already taken theirs out. For [a, [b, c]] with
  // ids outer 0, a 1, inner 2, b 3, c 4: the inner close gives children_ [3, 4] and pending_ [1,
  // 2]; the outer close gives children_ [3, 4, 1, 2], outer first 2, count 2.
  void close() {
    Open open = std::move(open_.back());
    open_.pop_back();
    Node& node = doc_.nodes_[open.id];
    node.first = static_cast<std::uint32_t>(doc_.children_.size());
    node.count = static_cast<std::uint32_t>(pending_.size() - open.children_start);
    doc_.children_.insert(doc_.children_.end(),
                          pending_.begin() + static_cast<std::ptrdiff_t>(open.children_start),
                          pending_.end());
    pending_.resize(open.children_start);
    name(open.anchor, open.id);
  }

  // A later anchor of the same name replaces the earlier one.
  void name(std::string_view anchor, NodeId id) {
    if (!anchor.empty()) anchors_.insert_or_assign(std::string(anchor), id);
  }

  Document doc_;
  std::vector<Open> open_;
  std::vector<NodeId> pending_;
  std::unordered_map<std::string, NodeId> anchors_;
};

Result<Document> load_single_document(std::string_view text) { return Builder().run(text); }

namespace {

bool all_of(std::string_view s, bool (*pred)(char)) {
  // An empty run counts as no match, so "0x" or a lone sign is not a number.
  return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}
bool is_dec(char c) { return c >= '0' && c <= '9'; }
bool is_oct(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int digit_value(char c) {
  if (is_dec(c)) return c - '0';
  // Called only on checked digits; OR-ing 0x20 folds 'A'-'F' onto 'a'-'f'.
  return (c | 0x20) - 'a' + 10;
}

// Magnitude of the digits in `base`, absent beyond 64 bits; `approx` gets the
// value as a double either way.
std::optional<std::uint64_t> magnitude(std::string_view digits, unsigned base, double& approx) {
  std::optional<std::uint64_t> value = 0;
  approx = 0.0;
  for (char c : digits) {
    const auto d = static_cast<unsigned>(digit_value(c));
    approx = approx * base + d;
    // value * base + d overflows exactly when value exceeds (UINT64_MAX - d) / base; once reset,
    // value stays absent and only approx keeps growing. Sixteen hex 'f's still fit, a seventeenth
    // does not.
    if (value && (*value > (UINT64_MAX - d) / base)) value.reset();
    if (value) *value = *value * base + d;
  }
  if (value) approx = static_cast<double>(*value);
  return value;
}

bool skip_digits(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && is_dec(s[i])) ++i;
  return i > start;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_decimal_float(std::string_view s) {
  // Accepts "1.", ".5", "-2e3" and "1.5E+10"; rejects ".", "e3", "1e" and "1.2.3".
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!skip_digits(s, i)) return false;
  } else {
    if (!skip_digits(s, i)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      skip_digits(s, i);
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!skip_digits(s, i)) return false;
  }
  return i == s.size();
}

}  // namespace

Scalar resolve_plain(std::string_view text) {
  Scalar s;
  // An empty plain scalar is null as well.
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    s.type = Scalar::Type::Null;
    return s;
  }
  if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
      text == "FALSE") {
    s.type = Scalar::Type::Bool;
    s.boolean = text.front() == 't' || text.front() == 'T';
    return s;
  }
  // Leaves the unsigned magnitude in s.magnitude and negates only the double, by s.negative as set
  // beforehand; the prefixed forms never set it.
  const auto as_int = [&](std::string_view digits, unsigned base) {
    s.type = Scalar::Type::Int;
    s.magnitude = magnitude(digits, base, s.number);
    if (s.negative) s.number = -s.number;
    return s;
  };
  if (text.starts_with("0o") && all_of(text.substr(2), is_oct)) return as_int(text.substr(2), 8);
  if (text.starts_with("0x") && all_of(text.substr(2), is_hex)) return as_int(text.substr(2), 16);
  {
    std::string_view digits = text;
    const bool sign = digits.front() == '+' || digits.front() == '-';
    if (sign) digits.remove_prefix(1);
    if (all_of(digits, is_dec)) {
      // Set before as_int so the lambda negates the double: "-12" gives magnitude 12, negative,
      // number -12.0.
      s.negative = text.front() == '-';
      as_int(digits, 10);
      // Beyond 64 bits, still the correctly rounded value.
      if (!s.magnitude) s.number = decode::read_decimal(text);
      return s;
    }
  }
  std::string_view unsigned_text = text;
  const bool minus = text.front() == '-';
  if (minus || text.front() == '+') unsigned_text.remove_prefix(1);
  if (unsigned_text == ".inf" || unsigned_text == ".Inf" || unsigned_text == ".INF") {
    s.type = Scalar::Type::Float;
    s.number = minus ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return s;
  }
  // NaN is compared on the whole text, so a signed ".nan" is not a float and ends as text.
  if (text == ".nan" || text == ".NaN" || text == ".NAN") {
    s.type = Scalar::Type::Float;
    s.number = std::numeric_limits<double>::quiet_NaN();
    return s;
  }
  // Reached only when the integer forms failed, so "12" is an int but "12." and "1e3" are floats.
  if (is_decimal_float(text)) {
    s.type = Scalar::Type::Float;
    s.number = decode::read_decimal(text);
    return s;
  }
  // Other texts, such as "yes", "0b1" or "1_000", fall through unchanged.
  return s;  // text
}

}  // namespace dadeduzevov::yaml
