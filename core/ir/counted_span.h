// CountedSpan: a read-only array held by an arena or by static storage,
// in the room of one pointer. The length is stored in front of the items
// (a CountedArray), so a node's lists and properties cost the node a word
// each instead of two; the empty array is the null pointer and touches no
// memory at all.
//
//   static constexpr CountedArray<std::string_view, 1> kOne{1, {"label"}};
//   CountedSpan<std::string_view> list(kOne);   // list.size() == 1
//   for (std::string_view text : list) ...
//
// An arena makes such arrays with TextArena::make_counted.
#pragma once

#include <cstddef>
#include <new>
#include <span>

namespace dadeduzevov {

// The length and the items laid out as a CountedSpan reads them.
template <class T, std::size_t N>
struct CountedArray {
  static_assert(alignof(T) <= alignof(std::size_t), "the items follow the length with no gap");
  std::size_t size;
  T items[N];
};

template <class T>
class CountedSpan {
 public:
  constexpr CountedSpan() noexcept = default;
  template <std::size_t N>
  constexpr CountedSpan(const CountedArray<T, N>& array) noexcept : head_(&array.size) {}

  // The array whose length is the word at `head`, with `*head` items of T
  // constructed right after it (alignof(T) <= alignof(std::size_t)).
  static CountedSpan adopt(const std::size_t* head) noexcept {
    CountedSpan out;
    out.head_ = head;
    return out;
  }

  std::size_t size() const noexcept { return head_ == nullptr ? 0 : *head_; }
  bool empty() const noexcept { return size() == 0; }
  const T* data() const noexcept {
    return head_ == nullptr ? nullptr : std::launder(reinterpret_cast<const T*>(head_ + 1));
  }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size(); }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  operator std::span<const T>() const noexcept { return {data(), size()}; }

 private:
  const std::size_t* head_ = nullptr;
};

}  // namespace dadeduzevov
