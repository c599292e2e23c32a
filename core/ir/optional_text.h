// OptionalText: an optional kept text in the room of one view (16 bytes, where
// std::optional<KeptText> takes 24). Absent is the view whose data pointer is
// null; a present empty text points at a static empty text instead, so that
// Some("") and None stay apart. It reads like std::optional<KeptText>:
//
//   if (window.trigger) use(*window.trigger);
//   std::string_view key = gbk.key_expr.value_or("unknown");
//
// Like KeptText, it is made only from kept text or a literal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ir/text_arena.h"
#include "core/support/lifetime_bound.h"

namespace dadeduzevov {

class OptionalText {
 public:
  constexpr OptionalText() noexcept = default;
  constexpr OptionalText(std::nullopt_t) noexcept {}
  // A present text, empty or not (a kept empty text has no data pointer).
  constexpr OptionalText(KeptText text) noexcept : text_(text.data() == nullptr ? KeptText("") : text) {}
  consteval OptionalText(const char* literal) : OptionalText(KeptText(literal)) {}

  constexpr bool has_value() const noexcept { return text_.data() != nullptr; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  constexpr const KeptText& operator*() const noexcept DADEDUZEVOV_LIFETIME_BOUND { return text_; }
  constexpr const KeptText* operator->() const noexcept DADEDUZEVOV_LIFETIME_BOUND { return &text_; }
  constexpr std::string_view value_or(std::string_view absent DADEDUZEVOV_LIFETIME_BOUND) const noexcept
      DADEDUZEVOV_LIFETIME_BOUND {
    return has_value() ? std::string_view(text_) : absent;
  }
  constexpr void reset() noexcept { text_ = KeptText(); }

  friend constexpr bool operator==(const OptionalText& t, std::nullopt_t) noexcept { return !t.has_value(); }

 private:
  KeptText text_;
};

}  // namespace dadeduzevov
