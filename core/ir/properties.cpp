/*
 * Keeps node properties sorted by key. The builder inserts each member at its lower_bound place or
 * replaces the one with the same key, and keep_in copies the sorted members, string values
 * included, into one counted block of the arena. Lookups binary-search that block with the same
 * comparison, then accept a value only of the type the getter reads.
 */
#include "core/ir/properties.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace dadeduzevov {
namespace {

template <class Entries>
auto lower_bound_key(Entries& entries, std::string_view key) {
  // Compares as string_view, that is byte-wise, the order both put and find rely on.
  return std::lower_bound(entries.begin(), entries.end(), key, [](const auto& entry, std::string_view k) {
    return std::string_view(entry.first) < k;
  });
}

}  // namespace

void PropertiesBuilder::put(KeptText key, Pending value) {
  auto it = lower_bound_key(entries_, key);
  // An equal key replaces the value in place, so a key set twice keeps its last value and the
  // order holds.
  if (it != entries_.end() && it->first == key) {
    it->second = value;
  } else {
    entries_.emplace(it, key, value);
  }
}

void PropertiesBuilder::set(KeptText key, const PropertyValue& value) {
  std::visit([&](const auto& v) { put(key, Pending(v)); }, value);
}

void PropertiesBuilder::set_signed(KeptText key, std::int64_t v) {
  const bool negative = v < 0;
  // Negating in unsigned arithmetic wraps without overflow: for INT64_MIN the magnitude is 2^63,
  // which int64_t cannot hold.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  put(key, JsonInteger{negative, magnitude});
}

void PropertiesBuilder::set_optional_unsigned(KeptText key, std::optional<std::uint64_t> v) {
  if (v) {
    set_unsigned(key, *v);
  } else {
    set_null(key);
  }
}

void PropertiesBuilder::set_optional_signed(KeptText key, std::optional<std::int64_t> v) {
  if (v) {
    set_signed(key, *v);
  } else {
    set_null(key);
  }
}

void PropertiesBuilder::set_optional_bool(KeptText key, std::optional<bool> v) {
  // A present false stays a boolean, since v is tested as an optional, not as its bool.
  put(key, v ? Pending(*v) : Pending());
}

void PropertiesBuilder::set_optional_text(KeptText key, std::optional<std::string_view> v) {
  put(key, v ? Pending(*v) : Pending());
}

Properties PropertiesBuilder::keep_in(TextArena& arena) const {
  return Properties(arena.make_counted<PropertyEntry>(entries_.size(), [&](std::span<PropertyEntry> kept) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      kept[i].first = entries_[i].first;
      kept[i].second = std::visit(
          [&](const auto& v) -> PropertyValue {
            // Only string values are copied into the arena; keys are already kept texts and are
            // taken as they are.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string_view>) {
              return arena.store(v);
            } else {
              return v;
            }
          },
          entries_[i].second);
    }
  }));
}

const PropertyValue* Properties::find(std::string_view key) const noexcept {
  const std::span<const PropertyEntry> all = entries();
  auto it = lower_bound_key(all, key);
  if (it == all.end() || it->first != key) return nullptr;
  return &it->second;
}

std::optional<bool> Properties::get_flag(std::string_view key) const noexcept {
  const PropertyValue* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (const bool* b = std::get_if<bool>(v)) return *b;
  return std::nullopt;
}

std::optional<std::string_view> Properties::get_text(std::string_view key) const noexcept {
  const PropertyValue* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (const KeptText* s = std::get_if<KeptText>(v)) return std::string_view(*s);
  return std::nullopt;
}

std::optional<std::uint64_t> Properties::get_count(std::string_view key) const noexcept {
  const PropertyValue* v = find(key);
  if (v == nullptr) return std::nullopt;
  const JsonInteger* n = std::get_if<JsonInteger>(v);
  // A negative zero still reads as a count of 0, since only a nonzero negative is refused.
  if (n == nullptr || (n->negative && n->magnitude != 0)) return std::nullopt;
  return n->magnitude;
}

std::optional<std::int64_t> Properties::get_signed(std::string_view key) const noexcept {
  const PropertyValue* v = find(key);
  if (v == nullptr) return std::nullopt;
  const JsonInteger* n = std::get_if<JsonInteger>(v);
  if (n == nullptr) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!n->negative) {
    if (n->magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(n->magnitude);
  }
  // The negative range reaches one past kMax: magnitude 2^63 converts, after unsigned negation, to
  // INT64_MIN.
  if (n->magnitude > kMax + 1) return std::nullopt;
  return static_cast<std::int64_t>(0 - n->magnitude);
}

}  // namespace dadeduzevov
