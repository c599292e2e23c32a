// RulesConfig::load_from_str: maps one YAML document onto the four rules
// sections. Every part the text leaves out keeps its default; keys that name
// no field are skipped at every level; any wrong kind ends the read with one
// message naming what was found, what was expected and where.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

#include "core/rules/rules.h"
#include "core/support/decode.h"
#include "core/support/yaml.h"

namespace dadeduzevov {
namespace {

using yaml::Kind;
using yaml::NodeId;

// The error that ends the read, if any.
using Failure = std::optional<std::string>;

// Each array lists a section's field names in the order of its reader's switch cases; the index of
// the matched name picks the case, so reordering a name without its case sends values to the wrong
// field.
constexpr std::array<std::string_view, 4> kConfigFields = {"hotkey", "cost", "spark_join", "state"};
constexpr std::array<std::string_view, 4> kHotKeyFields = {"high_risk_patterns", "medium_risk_patterns",
                                                           "low_cardinality_threshold",
                                                           "high_cardinality_downgrade_threshold"};
constexpr std::array<std::string_view, 3> kCostFields = {
    "dataflow_shuffle_cost_per_gb", "worker_machine_cost_per_hour", "persistent_disk_cost_per_gb_month"};
constexpr std::array<std::string_view, 4> kSparkJoinFields = {
    "high_risk_patterns", "broadcast_threshold_high_risk_bytes", "low_cardinality_threshold",
    "high_cardinality_downgrade_threshold"};
constexpr std::array<std::string_view, 1> kStateFields = {"large_measured_state_size_gb"};

// Walks one parsed document and writes into a RulesConfig. It holds only a reference to the
// document, which must outlive it. Each reader stops at the first failure; fields written before
// that point stay written, but load_from_str then discards the config.
class RulesReader {
 public:
  explicit RulesReader(const yaml::Document& doc) : doc_(doc) {}

  Failure read(NodeId root, RulesConfig& config) const {
    return read_record(root, "struct RulesConfig", kConfigFields, [&](std::size_t field, NodeId value) {
      switch (field) {
        case 0: return read_hotkey(value, config.hotkey);
        case 1: return read_cost(value, config.cost);
        case 2: return read_spark_join(value, config.spark_join);
        // read_record passes indices below the array size only, so this default covers index 3
        // alone.
        default: return read_state(value, config.state);
      }
    });
  }

 private:
  Failure read_hotkey(NodeId id, HotKeyRules& rules) const {
    return read_record(id, "struct HotKeyRules", kHotKeyFields, [&](std::size_t field, NodeId value) {
      switch (field) {
        case 0: return read_patterns(value, rules.high_risk_patterns);
        case 1: return read_patterns(value, rules.medium_risk_patterns);
        case 2: return read_u64(value, rules.low_cardinality_threshold);
        default: return read_u64(value, rules.high_cardinality_downgrade_threshold);
      }
    });
  }

  Failure read_cost(NodeId id, CostRules& rules) const {
    return read_record(id, "struct CostRules", kCostFields, [&](std::size_t field, NodeId value) {
      switch (field) {
        case 0: return read_f64(value, rules.dataflow_shuffle_cost_per_gb);
        case 1: return read_f64(value, rules.worker_machine_cost_per_hour);
        default: return read_f64(value, rules.persistent_disk_cost_per_gb_month);
      }
    });
  }

  Failure read_spark_join(NodeId id, SparkJoinRules& rules) const {
    return read_record(id, "struct SparkJoinRules", kSparkJoinFields, [&](std::size_t field, NodeId value) {
      switch (field) {
        case 0: return read_patterns(value, rules.high_risk_patterns);
        case 1: return read_i64(value, rules.broadcast_threshold_high_risk_bytes);
        case 2: return read_u64(value, rules.low_cardinality_threshold);
        default: return read_u64(value, rules.high_cardinality_downgrade_threshold);
      }
    });
  }

  Failure read_state(NodeId id, StateRules& rules) const {
    // The index is left unnamed because the section has a single field.
    return read_record(id, "struct StateRules", kStateFields, [&](std::size_t, NodeId value) {
      return read_f64(value, rules.large_measured_state_size_gb);
    });
  }

  // Requires an unquoted scalar, so a quoted empty text is not treated as an empty value.
  bool is_empty_plain(const yaml::Node& n) const { return n.kind == Kind::Scalar && n.plain && n.count == 0; }

  // The position is the node's mark, passed on as the document counts it.
  Failure fail(std::string message, const yaml::Node& at) const {
    return decode::at(std::move(message), at.mark.line, at.mark.column);
  }

  // Under "cost", for example, a sequence gives "invalid type: sequence, expected struct CostRules
  // at line L column C".
  Failure wrong_type(NodeId id, std::string_view expected) const {
    return fail(decode::invalid_type(describe(id), expected), doc_.node(id));
  }

  // A mapping read key by key; an empty plain scalar leaves the record at
  // its defaults. Fields the mapping leaves out keep theirs as well.
  template <std::size_t N, class OnField>
  Failure read_record(NodeId id, std::string_view expected, const std::array<std::string_view, N>& fields,
                      OnField on_field) const {
    const yaml::Node& n = doc_.node(id);
    if (is_empty_plain(n)) return std::nullopt;
    if (n.kind != Kind::Mapping) return wrong_type(id, expected);
    // Only known fields are tracked, so unknown keys may repeat without error.
    std::array<bool, N> seen{};
    const std::span<const NodeId> entries = doc_.children(n);
    // Children alternate key and value. The bound i + 1 < size skips an unpaired last child rather
    // than reading past the end.
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
      const yaml::Node& key = doc_.node(entries[i]);
      // A key that is a mapping or sequence fails even if no field could match it.
      if (key.kind != Kind::Scalar) return wrong_type(entries[i], "field identifier");
      // Keys are matched on their text, so a quoted "cost" counts the same as a plain one.
      const std::string_view name = doc_.text(key);
      const auto* match = std::find(fields.begin(), fields.end(), name);
      if (match == fields.end()) continue;
      const auto field = static_cast<std::size_t>(match - fields.begin());
      // The error points at the second occurrence of the key.
      if (seen[field]) return fail(decode::duplicate_field(name), key);
      seen[field] = true;
      // The first failing field ends the walk, and later keys are not read.
      if (Failure failure = on_field(field, entries[i + 1])) return failure;
    }
    return std::nullopt;
  }

  // A sequence of scalars, each taken as text; an empty plain scalar is an
  // empty list (not the default one).
  Failure read_patterns(NodeId id, std::vector<std::string>& out) const {
    const yaml::Node& n = doc_.node(id);
    if (is_empty_plain(n)) {
      out.clear();
      return std::nullopt;
    }
    if (n.kind != Kind::Sequence) return wrong_type(id, "a sequence");
    // The list is built separately and moved in only after every element passes, so a failure
    // leaves the target list unchanged.
    std::vector<std::string> patterns;
    patterns.reserve(n.count);
    for (NodeId item : doc_.children(n)) {
      const yaml::Node& element = doc_.node(item);
      if (element.kind != Kind::Scalar) return wrong_type(item, "a string");
      // Elements are taken as their text without typing, so an unquoted 5 or true becomes the
      // pattern "5" or "true".
      patterns.emplace_back(doc_.text(element));
    }
    out = std::move(patterns);
    return std::nullopt;
  }

  // The node as a plain scalar of the core schema; a quoted one is text.
  yaml::Scalar typed(const yaml::Node& n) const {
    // Quoted scalars are never resolved by the schema, so '5' is not an integer here.
    if (!n.plain) return yaml::Scalar{};
    return yaml::resolve_plain(doc_.text(n));
  }

  // An integer as written when out of 64 bits, else its decimal value.
  std::string integer_text(const yaml::Scalar& s, const yaml::Node& n) const {
    // With no magnitude the number is outside 64 bits and is shown as written, digits and all.
    if (!s.magnitude) return decode::found_integer(doc_.text(n));
    // A negative zero loses its minus sign, so -0 is shown as integer `0`.
    const bool minus = s.negative && *s.magnitude != 0;
    return decode::found_integer(fmt::format("{}{}", minus ? "-" : "", *s.magnitude));
  }

  Failure read_u64(NodeId id, std::uint64_t& out) const {
    const yaml::Node& n = doc_.node(id);
    const yaml::Scalar s = n.kind == Kind::Scalar ? typed(n) : yaml::Scalar{};
    if (n.kind != Kind::Scalar || s.type != yaml::Scalar::Type::Int) return wrong_type(id, "u64");
    // -0 is accepted as 0. -1 fails as "invalid value: integer `-1`, expected u64", and so does
    // any integer outside 64 bits.
    if (!s.magnitude || (s.negative && *s.magnitude != 0)) {
      return fail(decode::invalid_value(integer_text(s, n), "u64"), n);
    }
    out = *s.magnitude;
    return std::nullopt;
  }

  Failure read_i64(NodeId id, std::int64_t& out) const {
    const yaml::Node& n = doc_.node(id);
    const yaml::Scalar s = n.kind == Kind::Scalar ? typed(n) : yaml::Scalar{};
    if (n.kind != Kind::Scalar || s.type != yaml::Scalar::Type::Int) return wrong_type(id, "i64");
    // Negatives may reach a magnitude of 2^63, so -9223372036854775808 is accepted while
    // 9223372036854775808 is rejected.
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (s.negative ? 1 : 0);
    if (!s.magnitude || *s.magnitude > limit) {
      return fail(decode::invalid_value(integer_text(s, n), "i64"), n);
    }
    // Negating in unsigned arithmetic and then converting yields the negative value, including
    // INT64_MIN for magnitude 2^63, without signed overflow; the conversion is modular from C++20.
    out = s.negative ? static_cast<std::int64_t>(0 - *s.magnitude) : static_cast<std::int64_t>(*s.magnitude);
    return std::nullopt;
  }

  // Any YAML number: integers are taken as floats.
  Failure read_f64(NodeId id, double& out) const {
    const yaml::Node& n = doc_.node(id);
    const yaml::Scalar s = n.kind == Kind::Scalar ? typed(n) : yaml::Scalar{};
    if (n.kind != Kind::Scalar ||
        (s.type != yaml::Scalar::Type::Int && s.type != yaml::Scalar::Type::Float)) {
      return wrong_type(id, "f64");
    }
    // Integers are accepted here too, and their value is read from the same number field, so 1
    // sets 1.0.
    out = s.number;
    return std::nullopt;
  }

  // Builds the "found" half of an error message. Sequences and mappings are named by kind; scalars
  // are described by their resolved type. A plain true under "state", for example, gives "invalid
  // type: boolean `true`, expected struct StateRules".
  std::string describe(NodeId id) const {
    const yaml::Node& n = doc_.node(id);
    if (n.kind == Kind::Sequence) return std::string(decode::kFoundSequence);
    if (n.kind == Kind::Mapping) return std::string(decode::kFoundMap);
    const yaml::Scalar s = typed(n);
    switch (s.type) {
      case yaml::Scalar::Type::Null: return std::string(decode::kFoundNull);
      case yaml::Scalar::Type::Bool: return decode::found_bool(s.boolean);
      case yaml::Scalar::Type::Int: return integer_text(s, n);
      case yaml::Scalar::Type::Float: return decode::found_float(s.number);
      case yaml::Scalar::Type::Text: break;
    }
    return decode::found_string(doc_.text(n));
  }

  // The reference is borrowed from load_from_str's local document for the length of one read.
  const yaml::Document& doc_;
};

}  // namespace

Result<RulesConfig> RulesConfig::load_from_str(std::string_view text) {
  // Errors from YAML loading, such as malformed text or a second document, are returned unchanged.
  Result<yaml::Document> doc = yaml::load_single_document(text);
  if (!doc.ok()) return std::move(doc).error();
  RulesConfig config;
  const std::optional<NodeId> root = doc.value().root();
  // A text with no document yields the defaults untouched.
  if (!root) return config;
  // The reader writes into config in place, on top of the defaults it already holds.
  if (Failure failure = RulesReader(doc.value()).read(*root, config)) return Error{std::move(*failure)};
  return config;
}

}  // namespace dadeduzevov
