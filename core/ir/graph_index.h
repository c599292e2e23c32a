// GraphIndex: the pipeline graph seen by identifier, built once per analysis.
// Two nodes that bear one id are one vertex (Beam ids repeat), so every walk
// here works on ids exactly as a walk over `get_downstream_nodes` would, but
// looks each id up once instead of scanning every edge for every node.
// Vertices are numbered by the first node that bears them, in node order.
//
//   const GraphIndex index(ir);
//   bool cyclic = has_cycle(index);
//   Depth depth = calculate_depth(index);
//
// The walks are iterative and linear in the size of the graph (see
// calculate_depth for the one bound that is not), so a graph of millions of
// nodes neither overflows the stack nor takes quadratic time. Read-only after
// construction; safe to share between threads.
//
// The index keeps its arrays in one heap block, and each walk its own in one
// block sized to the graph (ArrayBlock, below), on the stack when the graph
// is small: the walks over a small graph take no heap memory at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>

#include "core/ir/pipeline.h"

#if defined(__SANITIZE_ADDRESS__)
#define DADEDUZEVOV_ARRAY_RED_ZONES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DADEDUZEVOV_ARRAY_RED_ZONES 1
#endif
#endif
#ifdef DADEDUZEVOV_ARRAY_RED_ZONES
#include <sanitizer/asan_interface.h>
#endif

namespace dadeduzevov {

// A stack (or a list filled at its end) in room given ahead, which must hold
// the most items it will ever have: a walk's stack holds each vertex at most
// once, so room for every vertex never runs out.
template <class T>
class FixedStack {
 public:
  FixedStack() = default;
  explicit FixedStack(std::span<T> room) noexcept : room_(room) {}

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t i) const noexcept { return room_[i]; }
  T& back() const noexcept { return room_[size_ - 1]; }
  std::span<T> items() const noexcept { return room_.first(size_); }

  void push(const T& item) noexcept { room_[size_++] = item; }
  void pop() noexcept { --size_; }
  // Keeps the first `size` items (no more than there are).
  void truncate(std::size_t size) noexcept { size_ = size; }
  void clear() noexcept { size_ = 0; }

 private:
  std::span<T> room_;
  std::size_t size_ = 0;
};

// Whether an ArrayBlock leaves a poisoned gap after each array, so that
// AddressSanitizer reports a walk that runs past one into the next.
#ifdef DADEDUZEVOV_ARRAY_RED_ZONES
inline constexpr std::size_t kArrayRedZone = 16;
#else
inline constexpr std::size_t kArrayRedZone = 0;
#endif

// Hands out the arrays of an ArrayBlock (below): called once to measure and
// once to place them.
class ArrayCutter {
 public:
  explicit ArrayCutter(std::byte* base) noexcept : base_(base) {}

  // `count` items, each set to `value`.
  template <class T>
  void operator()(std::span<T>& out, std::size_t count, std::type_identity_t<T> value) {
    T* items = next<T>(count);
    if (items == nullptr) return;
    std::uninitialized_fill_n(items, count, value);
    out = {items, count};
  }
  // Room for `count` items, default-constructed: a type without initializers
  // is left unset, for what is written before it is read (stacks, lists,
  // arrays filled in full). Pages of a large block that are never written are
  // never touched.
  template <class T>
  void room(std::span<T>& out, std::size_t count) {
    T* items = next<T>(count);
    if (items == nullptr) return;
    std::uninitialized_default_construct_n(items, count);
    out = {items, count};
  }
  // An empty stack with room for `count` items.
  template <class T>
  void room(FixedStack<T>& out, std::size_t count) {
    std::span<T> items;
    room(items, count);
    out = FixedStack<T>(items);
  }

  std::size_t used() const noexcept { return used_; }

 private:
  static constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  static constexpr std::size_t align_up(std::size_t bytes, std::size_t to) noexcept {
    return (bytes + to - 1) / to * to;
  }

  template <class T>
  T* next(std::size_t count) noexcept {
    static_assert(std::is_trivially_destructible_v<T>, "a block frees its arrays without destroying them");
    static_assert(alignof(T) <= kAlign);
    used_ = align_up(used_, alignof(T));
    T* items = base_ == nullptr ? nullptr : reinterpret_cast<T*>(base_ + used_);
    used_ += count * sizeof(T);
#ifdef DADEDUZEVOV_ARRAY_RED_ZONES
    if (count != 0) {
      used_ = align_up(used_, 8);  // the granule AddressSanitizer poisons by
      if (base_ != nullptr) ASAN_POISON_MEMORY_REGION(base_ + used_, kArrayRedZone);
      used_ += kArrayRedZone;
    }
#endif
    return items;
  }

  std::byte* base_;
  std::size_t used_ = 0;
};

// ArrayBlock: the arrays of the index, or of one walk over it, in one block
// of memory sized to the graph. A walk names each array and its length once;
// it then costs one allocation however many arrays it keeps, and none when
// they fit in the `kInlineBytes` the block holds itself (a small graph's walk
// keeps them on the stack).
//
//   std::span<std::uint8_t> state;
//   FixedStack<Vertex> stack;
//   ArrayBlock<1024> block;
//   block.carve([&](ArrayCutter& take) {
//     take(state, vertices, kUnseen);  // every item set
//     take.room(stack, vertices);      // unset, written before it is read
//   });
//
// The spans view the block: it is neither copied nor moved. Item types need
// no destructor.
template <std::size_t kInlineBytes = 0>
class ArrayBlock {
 public:
  ArrayBlock() = default;
  ArrayBlock(const ArrayBlock&) = delete;
  ArrayBlock& operator=(const ArrayBlock&) = delete;
#ifdef DADEDUZEVOV_ARRAY_RED_ZONES
  // The stack memory of the inline room is reused once the block is gone.
  ~ArrayBlock() { ASAN_UNPOISON_MEMORY_REGION(inline_.data(), kInlineBytes); }
#endif

  // Calls `place` with an ArrayCutter to measure, then with another to set
  // each span `place` names. Once per block.
  template <class Place>
  void carve(Place&& place) {
    ArrayCutter measure(nullptr);
    place(measure);
    std::byte* base = inline_.data();
    if (measure.used() > kInlineBytes) {
      heap_ = std::make_unique_for_overwrite<std::byte[]>(measure.used());
      base = heap_.get();
    }
    ArrayCutter cut(base);
    place(cut);
  }

  // Whether the arrays took a heap block.
  bool on_heap() const noexcept { return heap_ != nullptr; }

 private:
  alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) std::array<std::byte, kInlineBytes> inline_;
  std::unique_ptr<std::byte[]> heap_;
};

// The block for the arrays of one pass over a graph (a walk, or building the
// index): a graph of a few dozen vertices needs no heap block.
using WalkScratch = ArrayBlock<4096>;

class GraphIndex {
 public:
  using Vertex = std::uint32_t;
  static constexpr Vertex kNone = std::numeric_limits<Vertex>::max();

  // One heap block holds every array (none for an empty graph).
  explicit GraphIndex(const PipelineIR& ir);
  GraphIndex(const GraphIndex&) = delete;
  GraphIndex& operator=(const GraphIndex&) = delete;

  std::size_t node_count() const noexcept { return node_vertex_.size(); }
  std::size_t vertex_count() const noexcept { return has_source_.size(); }
  Vertex vertex_of_node(std::size_t node) const noexcept { return node_vertex_[node]; }
  // Kept per node so that walks over nodes need not reread the graph.
  bool node_is_pardo(std::size_t node) const noexcept { return node_is_pardo_[node] != 0; }

  // The vertices that `get_downstream_nodes` of v returns, each once, in the
  // order of their first bearer (= ascending vertex number).
  std::span<const Vertex> successors(Vertex v) const noexcept {
    return {successors_.data() + successor_begin_[v], successors_.data() + successor_begin_[v + 1]};
  }

  // Edges whose `to` (`from`) is v's id, every edge counted, repeats included.
  std::size_t edges_into(Vertex v) const noexcept { return edges_into_[v]; }
  std::size_t edges_out_of(Vertex v) const noexcept { return edges_out_of_[v]; }
  // The `to` of the last edge leaving v: its vertex, or kNone when no node bears
  // that id. With exactly one edge leaving v, that edge's target.
  Vertex last_target(Vertex v) const noexcept { return last_target_[v]; }

  bool has_source(Vertex v) const noexcept { return has_source_[v] != 0; }
  bool has_pardo(Vertex v) const noexcept { return has_pardo_[v] != 0; }
  bool any_source() const noexcept { return any_source_; }

 private:
  ArrayBlock<> block_;  // every array below
  std::span<Vertex> node_vertex_;
  std::span<std::uint8_t> node_is_pardo_;
  std::span<std::size_t> successor_begin_;  // vertex_count() + 1 offsets
  std::span<Vertex> successors_;
  std::span<std::uint32_t> edges_into_;
  std::span<std::uint32_t> edges_out_of_;
  std::span<Vertex> last_target_;
  std::span<std::uint8_t> has_source_;
  std::span<std::uint8_t> has_pardo_;
  bool any_source_ = false;
};

// Whether a cycle is reachable from any vertex: an edge from an id to itself
// (two consecutive nodes sharing an id) counts.
bool has_cycle(const GraphIndex& index);

// The depth of a depth-first walk from each Source, each walk with a fresh
// visited set, in successor order: a vertex reached a second time counts 1, so
// the result depends on that order. The largest over all Sources; the node
// count when there is none.
//
// The walks from different Sources are not run one by one (that is quadratic
// when many Sources share one large cycle, as a Beam chain with repeated ids
// makes): a run of single-successor vertices leads each Source to the first
// vertex with another number of successors, and one walk from that vertex
// answers every Source whose run ends there. Cost: linear, plus one walk of
// the reachable part per such distinct end vertex.
//
// That extra walk per end vertex makes the cost quadratic on a graph where
// many Sources with distinct ids and several successors each share one large
// reachable part (a few hundred kilobytes of hostile text would hold a call
// for minutes). So the walks share a budget of steps. Past it they stop, and
// the depth is the largest that the finished part establishes: the exact
// depth of every Source already answered, and for the others what their runs
// and the unfinished walk have already reached. A lower bound, and marked as
// one.
inline constexpr std::size_t kDepthWalkBudget = std::size_t{1} << 26;
struct Depth {
  std::size_t value = 0;
  bool complete = true;  // false: the walks stopped at their budget and `value` is a lower bound

  friend bool operator==(const Depth&, const Depth&) = default;
};
Depth calculate_depth(const GraphIndex& index, std::size_t walk_budget = kDepthWalkBudget);

// The largest number of edges into (out of) one node's id; 0 without edges.
std::size_t calculate_max_fan_in(const GraphIndex& index);
std::size_t calculate_max_fan_out(const GraphIndex& index);

}  // namespace dadeduzevov
