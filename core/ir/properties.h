// Node properties: a small JSON object of framework facts (Flink and Spark
// marker nodes), keys held in byte-wise sorted order. Values are JSON null,
// booleans, integers, floating-point numbers or strings; an integer keeps its
// sign so that typed lookups can tell which range it fits. The parsers write
// no floating-point number, but a graph built otherwise may hold one (60000.0
// for an interval), and readers must take it as not set.
//
// A node's Properties is a read-only view of members a graph keeps, like its
// texts: one word in the node (the count lies in front of the members),
// nothing on the heap, and nodes with the same members may share them. A
// PropertiesBuilder gathers the members, then keeps them once:
//
//   PropertiesBuilder p;
//   p.set_text("key_expr", key);       // a view of the source, copied when kept
//   p.set_bool("is_broadcast", false);
//   node.properties = ir.keep_properties(p);
//
// Lookups are typed the way analyzers read them: a flag only from a boolean,
// a text only from a string, a count only from an integer in the unsigned
// 64-bit range, a signed quantity only from an integer in the signed 64-bit
// range. Anything else (missing, null, another type) is "not set".
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ir/text_arena.h"
#include "core/support/lifetime_bound.h"

namespace dadeduzevov {

struct JsonInteger {
  bool negative = false;  // the value is -magnitude when set
  std::uint64_t magnitude = 0;
};

// A string value is kept by the graph (or is a literal).
using PropertyValue = std::variant<std::monostate, bool, JsonInteger, double, KeptText>;
// One member: its key (a fixed name, never copied) and its value.
using PropertyEntry = std::pair<KeptText, PropertyValue>;

class Properties {
 public:
  constexpr Properties() noexcept = default;

  const PropertyValue* find(std::string_view key) const noexcept;
  std::optional<bool> get_flag(std::string_view key) const noexcept;
  std::optional<std::string_view> get_text(std::string_view key) const noexcept;
  std::optional<std::uint64_t> get_count(std::string_view key) const noexcept;
  std::optional<std::int64_t> get_signed(std::string_view key) const noexcept;

  bool empty() const noexcept { return entries_.empty(); }
  std::size_t size() const noexcept { return entries_.size(); }
  // The members, sorted by key.
  std::span<const PropertyEntry> entries() const noexcept { return entries_; }

 private:
  friend class PropertiesBuilder;
  explicit Properties(CountedSpan<PropertyEntry> sorted) noexcept : entries_(sorted) {}

  CountedSpan<PropertyEntry> entries_;
};

// The members of one node while they are gathered. Keys are fixed names
// (literals) or texts kept elsewhere; string values need only outlive the call
// to `keep_in`, which copies them.
class PropertiesBuilder {
 public:
  // Inserts or replaces the member `key` (a string value is copied when kept).
  void set(KeptText key, const PropertyValue& value);
  void set_null(KeptText key) { put(key, std::monostate{}); }
  void set_bool(KeptText key, bool v) { put(key, v); }
  void set_text(KeptText key, std::string_view v) { put(key, v); }
  // A temporary string would be gone before `keep_in` copies it.
  template <class S>
  requires std::same_as<S, std::string>
  void set_text(KeptText key, S&& v) = delete;
  void set_unsigned(KeptText key, std::uint64_t v) { put(key, JsonInteger{false, v}); }
  void set_signed(KeptText key, std::int64_t v);
  void set_float(KeptText key, double v) { put(key, v); }
  // An unsigned number when present, null when absent.
  void set_optional_unsigned(KeptText key, std::optional<std::uint64_t> v);
  void set_optional_signed(KeptText key, std::optional<std::int64_t> v);
  void set_optional_bool(KeptText key, std::optional<bool> v);
  void set_optional_text(KeptText key, std::optional<std::string_view> v);

  // Drops every member, keeping the room for the next node's.
  void clear() noexcept { entries_.clear(); }

  // The members as a node's properties, copied with their string values
  // into `arena`; no members take no room.
  Properties keep_in(TextArena& arena DADEDUZEVOV_LIFETIME_BOUND) const;

 private:
  // A member's value until it is kept: a string is a view of the caller's text.
  using Pending = std::variant<std::monostate, bool, JsonInteger, double, std::string_view>;

  void put(KeptText key, Pending value);

  std::vector<std::pair<KeptText, Pending>> entries_;  // sorted by key
};

}  // namespace dadeduzevov
