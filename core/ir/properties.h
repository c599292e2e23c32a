// Node properties: a small JSON object of framework facts (Flink and Spark
// marker nodes), keys held in byte-wise sorted order. Values are JSON null,
// booleans, integers, floating-point numbers or strings; an integer keeps its
// sign so that typed lookups can tell which range it fits. The parsers write
// no floating-point number, but a graph built otherwise may hold one (60000.0
// for an interval), and readers must take it as not set.
//
// Lookups are typed the way analyzers read them: a flag only from a boolean,
// a text only from a string, a count only from an integer in the unsigned
// 64-bit range, a signed quantity only from an integer in the signed 64-bit
// range. Anything else (missing, null, another type) is "not set".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dadeduzevov {

struct JsonInteger {
  bool negative = false;    // the value is -magnitude when set
  std::uint64_t magnitude = 0;
};

using PropertyValue = std::variant<std::monostate, bool, JsonInteger, double, std::string>;

class Properties {
 public:
  // Room for n members without reallocating.
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Inserts or replaces the member `key`.
  void set(std::string key, PropertyValue value);
  void set_null(std::string key) { set(std::move(key), std::monostate{}); }
  void set_bool(std::string key, bool v) { set(std::move(key), v); }
  void set_text(std::string key, std::string v) { set(std::move(key), std::move(v)); }
  void set_unsigned(std::string key, std::uint64_t v) { set(std::move(key), JsonInteger{false, v}); }
  void set_signed(std::string key, std::int64_t v);
  void set_float(std::string key, double v) { set(std::move(key), v); }
  // An unsigned number when present, null when absent.
  void set_optional_unsigned(std::string key, std::optional<std::uint64_t> v);
  void set_optional_signed(std::string key, std::optional<std::int64_t> v);
  void set_optional_bool(std::string key, std::optional<bool> v);
  void set_optional_text(std::string key, std::optional<std::string_view> v);

  const PropertyValue* find(std::string_view key) const noexcept;
  std::optional<bool> get_flag(std::string_view key) const noexcept;
  std::optional<std::string_view> get_text(std::string_view key) const noexcept;
  std::optional<std::uint64_t> get_count(std::string_view key) const noexcept;
  std::optional<std::int64_t> get_signed(std::string_view key) const noexcept;

  bool empty() const noexcept { return entries_.empty(); }
  std::size_t size() const noexcept { return entries_.size(); }
  const std::vector<std::pair<std::string, PropertyValue>>& entries() const noexcept {
    return entries_;
  }

 private:
  std::vector<std::pair<std::string, PropertyValue>> entries_;  // sorted by key
};

}  // namespace dadeduzevov
