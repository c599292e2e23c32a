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
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov {

class GraphIndex {
 public:
  using Vertex = std::uint32_t;
  static constexpr Vertex kNone = std::numeric_limits<Vertex>::max();

  explicit GraphIndex(const PipelineIR& ir);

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
  std::vector<Vertex> node_vertex_;
  std::vector<std::uint8_t> node_is_pardo_;
  std::vector<std::size_t> successor_begin_;  // vertex_count() + 1 offsets
  std::vector<Vertex> successors_;
  std::vector<std::uint32_t> edges_into_;
  std::vector<std::uint32_t> edges_out_of_;
  std::vector<Vertex> last_target_;
  std::vector<std::uint8_t> has_source_;
  std::vector<std::uint8_t> has_pardo_;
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
