/*
 * Out-of-line parts of TextBlock and FindingString: the size-prefixed block allocation, copies of
 * run-time text, and the copy and move members. Each path keeps owned_ free of the empty text, and
 * a move leaves its source empty.
 */
#include "core/analyzer/finding_string.h"

#include <cstring>
#include <ostream>
#include <utility>

namespace dadeduzevov {

// The text bytes are left unwritten for the caller; the size goes in the first kHeader bytes by
// memcpy, so a three-byte text takes kHeader + 3 bytes in one allocation.
TextBlock::TextBlock(std::size_t size) : block_(std::make_unique_for_overwrite<char[]>(kHeader + size)) {
  std::memcpy(block_.get(), &size, kHeader);
}

TextBlock TextBlock::copy(std::string_view text) {
  TextBlock block(text.size());
  // Skipped for empty text, whose data() may be null, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (!text.empty()) std::memcpy(block.data(), text.data(), text.size());
  return block;
}

FindingString FindingString::copy(std::string_view text) {
  return text.empty() ? FindingString() : FindingString(TextBlock::copy(text));
}

FindingString::FindingString(std::string&& text) {
  // Let go of the string's characters here, as a take-over would.
  const std::string taken = std::move(text);
  if (!taken.empty()) owned_ = TextBlock::copy(taken);
}

FindingString::FindingString(TextBlock&& text) noexcept {
  if (text && !text.view().empty()) owned_ = std::move(text);
}

FindingString::FindingString(const FindingString& other)
    : fixed_(other.fixed_), owned_(other.owned_ ? TextBlock::copy(other.owned_.view()) : TextBlock()) {}

FindingString& FindingString::operator=(const FindingString& other) {
  // Copied before the old text is let go: `other` may be this object.
  FindingString copied(other);
  return *this = std::move(copied);
}

// Exchanging fixed_ for "" and moving owned_ out leaves `other` viewing the empty text.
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
