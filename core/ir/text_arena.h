// TextArena: the storage of a graph's short texts (node ids and names, edge
// ends, output labels). Each text is copied once into a block that never
// moves, so the views it hands out stay valid for the life of the arena,
// however the graph that owns it is moved. One allocation serves hundreds of
// texts, and the texts of neighbouring nodes lie side by side in memory.
//
//   TextArena arena;
//   std::string_view id = arena.store("node_read");
//   TextList outputs = arena.store_list({id});
//
// It also holds the small records that refer to those texts (a node's
// properties): objects that need no destructor, made with `make_counted`.
//
// Append-only; not thread-safe while it is being filled.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ir/counted_span.h"

namespace dadeduzevov {

// A view of a text kept by an arena: a string_view that also converts to
// std::string where a copy is wanted (a finding's list of node ids).
class KeptText : public std::string_view {
 public:
  constexpr KeptText() noexcept = default;
  constexpr KeptText(std::string_view text) noexcept : std::string_view(text) {}
  constexpr KeptText(const char* text) noexcept : std::string_view(text) {}
  // A std::string is not kept: a view of it would outlive it. Keep it in the
  // graph (PipelineIR::keep) and use that view instead.
  KeptText(const std::string&) = delete;
  KeptText(std::string&&) = delete;
  operator std::string() const { return std::string(data(), size()); }
};

// A list of texts held by an arena (a node's inputs, outputs, annotations).
using TextList = CountedSpan<std::string_view>;

// The list of the one text `Label`, in static storage: for a label that every
// node of a kind shares, so that no graph keeps a copy per node.
template <const std::string_view& Label>
TextList static_list() {
  static constexpr CountedArray<std::string_view, 1> kList{1, {Label}};
  return kList;
}

class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // A copy of `text` that lives as long as the arena. The empty text, and a
  // text this arena has just stored (a name that is also an output), take no
  // more room.
  std::string_view store(std::string_view text);
  // A list of copies of `texts`; the empty list takes no room.
  TextList store_list(std::span<const std::string_view> texts);
  TextList store_list(std::initializer_list<std::string_view> texts) {
    return store_list(std::span<const std::string_view>(texts.begin(), texts.size()));
  }

  // `count` value-initialised objects of T, then set by `fill(std::span<T>)`,
  // living as long as the arena, which never runs destructors; the empty
  // array takes no room.
  template <class T, class Fill>
  CountedSpan<T> make_counted(std::size_t count, Fill fill) {
    static_assert(std::is_trivially_destructible_v<T>);
    static_assert(alignof(T) <= alignof(std::size_t));
    if (count == 0) return {};
    char* block = allocate(sizeof(std::size_t) + count * sizeof(T), alignof(std::size_t));
    const std::size_t* head = new (block) std::size_t(count);
    T* items = reinterpret_cast<T*>(block + sizeof(std::size_t));
    for (std::size_t i = 0; i < count; ++i) new (items + i) T();
    fill(std::span<T>(items, count));
    return CountedSpan<T>::adopt(head);
  }

  // Bytes held by the blocks (for measurements).
  std::size_t capacity() const noexcept { return held_; }

 private:
  // `bytes` of fresh room aligned for `align`, from the current block or a new one.
  char* allocate(std::size_t bytes, std::size_t align);
  bool in_last_block(std::string_view text) const noexcept;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t held_ = 0;
};

}  // namespace dadeduzevov
