#include "core/analyzer/finding_string.h"

#include <cstring>
#include <ostream>

namespace dadeduzevov {

FindingString& FindingString::operator=(const FindingString& other) {
  if (this == &other) return *this;
  if (!other.owned_) {
    release();
    data_ = other.data_;
    size_ = other.size_;
    owned_ = false;
    return *this;
  }
  assign(other.view());
  return *this;
}

FindingString& FindingString::operator=(FindingString&& other) noexcept {
  if (this == &other) return *this;
  release();
  data_ = other.data_;
  size_ = other.size_;
  owned_ = other.owned_;
  other.forget();
  return *this;
}

void FindingString::assign(std::string_view text) {
  if (text.empty()) {
    release();
    return;
  }
  // Copied before the old text is freed: `text` may view it.
  char* copy = new char[text.size()];
  std::memcpy(copy, text.data(), text.size());
  release();
  data_ = copy;
  size_ = text.size();
  owned_ = true;
}

std::ostream& operator<<(std::ostream& out, const FindingString& text) { return out << text.view(); }

void FindingString::release() noexcept {
  if (owned_) delete[] data_;
  forget();
}

}  // namespace dadeduzevov
