/*
 * Implements the bump allocator behind kept texts: allocate hands out aligned room from the newest
 * block and opens a larger block when room runs out, and store copies a text there unless it
 * already lies in that block's used part.
 */
#include "core/ir/text_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>

namespace dadeduzevov {
namespace {

// Blocks start small, so that the many small graphs of a test or a Python
// session stay small, and double up to a size where the allocation cost is
// negligible against the texts filling them.
constexpr std::size_t kFirstBlock = 1024;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

}  // namespace

std::ostream& operator<<(std::ostream& out, const KeptText& text) { return out << std::string_view(text); }

char* TextArena::allocate(std::size_t bytes, std::size_t align) {
  const auto misalignment = reinterpret_cast<std::uintptr_t>(next_) % align;
  const std::size_t pad = misalignment == 0 ? 0 : align - misalignment;
  if (next_ == nullptr || pad + bytes > left_) {
    // Each new block is as large as all the blocks held so far, up to kLargestBlock: 1024, 1024,
    // 2048, 4096.
    const std::size_t grown = blocks_.empty() ? kFirstBlock : std::min(held_, kLargestBlock);
    // bytes + align leaves room for any pad, so the retry on the fresh block fits and the
    // recursion stops there.
    const std::size_t size = std::max(grown, bytes + align);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    held_ += size;
    next_ = blocks_.back().get();
    left_ = size;
    return allocate(bytes, align);
  }
  char* out = next_ + pad;
  next_ = out + bytes;
  left_ -= pad + bytes;
  return out;
}

bool TextArena::in_last_block(std::string_view text) const noexcept {
  if (blocks_.empty()) return false;
  const char* begin = blocks_.back().get();
  return std::less_equal<const char*>()(begin, text.data()) &&
         std::less_equal<const char*>()(text.data() + text.size(), next_);
}

KeptText TextArena::store(std::string_view text) {
  if (text.empty()) return {};
  // A text already in the used part of the newest block is returned as a view, with no second
  // copy.
  if (in_last_block(text)) return KeptText(text, KeptText::Kept{});
  char* out = allocate(text.size(), 1);
  std::memcpy(out, text.data(), text.size());
  return KeptText(std::string_view(out, text.size()), KeptText::Kept{});
}

TextList TextArena::store_list(std::span<const std::string_view> texts) {
  return make_counted<std::string_view>(texts.size(), [&](std::span<std::string_view> out) {
    for (std::size_t i = 0; i < texts.size(); ++i) out[i] = store(texts[i]);
  });
}

}  // namespace dadeduzevov
