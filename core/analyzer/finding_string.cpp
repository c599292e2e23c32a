#include "core/analyzer/finding_string.h"

#include <ostream>
#include <utility>

namespace dadeduzevov {

FindingString FindingString::copy(std::string_view text) { return FindingString(std::string(text)); }

FindingString::FindingString(std::string&& text) {
  if (!text.empty()) owned_ = std::make_unique<const std::string>(std::move(text));
}

FindingString::FindingString(const FindingString& other)
    : fixed_(other.fixed_),
      owned_(other.owned_ ? std::make_unique<const std::string>(*other.owned_) : nullptr) {}

FindingString& FindingString::operator=(const FindingString& other) {
  // Copied before the old text is let go: `other` may be this object.
  FindingString copied(other);
  return *this = std::move(copied);
}

FindingString::FindingString(FindingString&& other) noexcept
    : fixed_(std::exchange(other.fixed_, "")), owned_(std::move(other.owned_)) {}

FindingString& FindingString::operator=(FindingString&& other) noexcept {
  if (this == &other) return *this;
  fixed_ = std::exchange(other.fixed_, "");
  owned_ = std::move(other.owned_);
  return *this;
}

std::ostream& operator<<(std::ostream& out, const FindingString& text) { return out << text.view(); }

}  // namespace dadeduzevov
