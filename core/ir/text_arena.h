// TextArena: the storage of a graph's short texts (node ids and names, edge
// ends, output labels). Each text is copied once into a block that never
// moves, so the views it hands out stay valid for the life of the arena,
// however the graph that owns it is moved. One allocation serves hundreds of
// texts, and the texts of neighbouring nodes lie side by side in memory.
//
//   TextArena arena;
//   KeptText id = arena.store(id_from_text);
//   TextList outputs = arena.store_list({id});
//
// It also holds the small records that refer to those texts (a node's
// properties): objects that need no destructor, made with `make_counted`.
//
// Append-only; not thread-safe while it is being filled.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ir/counted_span.h"
#include "core/support/lifetime_bound.h"

namespace dadeduzevov {

// A view of a text that lives as long as the graph reading it: text kept by a
// TextArena, or a literal. The type is the guarantee: only an arena (and so
// PipelineIR::keep) makes one from text known at run time, and a literal
// makes one at compile time, so a node can never be handed a view of a local
// string that dies before the graph does:
//
//   node.id = "node_read";                 // a literal: checked when compiled
//   node.name = ir.keep(name_from_text);   // a copy the graph keeps
//   node.id = std::string_view(local);     // does not compile
//
// It reads as a string_view (and converts to one), and converts to
// std::string where a copy is wanted (a finding's list of node ids).
class KeptText {
 public:
  using size_type = std::string_view::size_type;
  static constexpr size_type npos = std::string_view::npos;

  constexpr KeptText() noexcept = default;
  // consteval: a pointer to anything but static storage is not a constant.
  consteval KeptText(const char* literal) : text_(literal) {}
  consteval KeptText(std::string_view literal) : text_(literal) {}

  constexpr operator std::string_view() const noexcept { return text_; }
  operator std::string() const { return std::string(text_); }

  constexpr const char* data() const noexcept { return text_.data(); }
  constexpr size_type size() const noexcept { return text_.size(); }
  constexpr bool empty() const noexcept { return text_.empty(); }
  constexpr std::string_view::const_iterator begin() const noexcept { return text_.begin(); }
  constexpr std::string_view::const_iterator end() const noexcept { return text_.end(); }
  constexpr char operator[](size_type i) const noexcept { return text_[i]; }
  constexpr size_type find(std::string_view what, size_type from = 0) const noexcept {
    return text_.find(what, from);
  }
  // A part of a kept text is kept as long as the whole.
  constexpr KeptText substr(size_type pos, size_type count = npos) const {
    return KeptText(text_.substr(pos, count), Kept{});
  }

  // Compared as the texts they are: with each other, and with anything a
  // string_view can be made of (literals, strings, views).
  friend constexpr bool operator==(const KeptText& a, const KeptText& b) noexcept {
    return a.text_ == b.text_;
  }
  template <class Text>
  requires(std::is_convertible_v<const Text&, std::string_view> &&
           !std::is_same_v<Text, KeptText>) friend constexpr bool
  operator==(const KeptText& a, const Text& b) noexcept {
    return a.text_ == std::string_view(b);
  }
  friend constexpr auto operator<=>(const KeptText& a, const KeptText& b) noexcept {
    return a.text_ <=> b.text_;
  }
  template <class Text>
  requires(std::is_convertible_v<const Text&, std::string_view> &&
           !std::is_same_v<Text, KeptText>) friend constexpr auto
  operator<=>(const KeptText& a, const Text& b) noexcept {
    return a.text_ <=> std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const KeptText& text);

 private:
  friend class TextArena;
  struct Kept {};
  constexpr KeptText(std::string_view kept, Kept) noexcept : text_(kept) {}

  std::string_view text_;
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
  KeptText store(std::string_view text) DADEDUZEVOV_LIFETIME_BOUND;
  // A list of copies of `texts`; the empty list takes no room.
  TextList store_list(std::span<const std::string_view> texts) DADEDUZEVOV_LIFETIME_BOUND;
  TextList store_list(std::initializer_list<std::string_view> texts) DADEDUZEVOV_LIFETIME_BOUND {
    return store_list(std::span<const std::string_view>(texts.begin(), texts.size()));
  }

  // `count` value-initialised objects of T, then set by `fill(std::span<T>)`,
  // living as long as the arena, which never runs destructors; the empty
  // array takes no room.
  template <class T, class Fill>
  CountedSpan<T> make_counted(std::size_t count, Fill fill) DADEDUZEVOV_LIFETIME_BOUND {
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
