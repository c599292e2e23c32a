#include "core/ir/graph_index.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>
#include <utility>
#include <variant>

namespace dadeduzevov {

using Vertex = GraphIndex::Vertex;
constexpr Vertex kNone = GraphIndex::kNone;

namespace {

// How many items ahead the construction loops ask for the memory they will
// read. Node ids and edge ends view the graph's text arena, away from the
// nodes and edges that hold them, and the id table's slots are scattered; on
// a large graph, asked for early, their cache misses overlap instead of
// following one another.
constexpr std::size_t kAhead = 8;

void prefetch(const void* p) noexcept { __builtin_prefetch(p); }

std::uint32_t hash_id(std::string_view id) noexcept {
  const std::size_t h = std::hash<std::string_view>{}(id);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Node ids to vertices: open addressing over one flat array, each slot a hash
// tag and a vertex, so a lookup costs one probe run and compares text only
// when the tags agree. Keys are the ids of the first node bearing each vertex.
struct Slot {
  std::uint32_t tag = 0;
  Vertex vertex = kNone;
};

// An edge between two node ids.
struct Link {
  Vertex from;
  Vertex to;
};

// Slots for a graph of `nodes` nodes: a power of two above twice the most
// vertices it can have, so the table stays at most half full and never grows.
std::size_t id_table_size(std::size_t nodes) noexcept { return std::bit_ceil(2 * nodes + 1); }

class IdTable {
 public:
  // `slots`: id_table_size(node count) empty slots; `first_node`: room for a
  // vertex per node.
  IdTable(const PipelineIR& ir, std::span<Slot> slots, std::span<std::size_t> first_node)
      : ir_(ir), slots_(slots), first_node_(first_node) {}

  std::size_t size() const noexcept { return size_; }

  // The vertex of `id`, or kNone.
  Vertex find(std::string_view id) const noexcept {
    const std::uint32_t tag = hash_id(id);
    for (std::size_t i = tag & mask(); slots_[i].vertex != kNone; i = (i + 1) & mask()) {
      if (slots_[i].tag == tag && key(slots_[i].vertex) == id) return slots_[i].vertex;
    }
    return kNone;
  }

  void prefetch_slot(std::uint32_t tag) const noexcept { prefetch(&slots_[tag & mask()]); }

  // The vertex of node `node`'s id, whose tag is given, numbering a new one
  // if it is the first.
  Vertex insert(std::size_t node, std::uint32_t tag) noexcept {
    const std::string_view id = ir_.nodes[node].id;
    std::size_t i = tag & mask();
    for (; slots_[i].vertex != kNone; i = (i + 1) & mask()) {
      if (slots_[i].tag == tag && key(slots_[i].vertex) == id) return slots_[i].vertex;
    }
    const auto v = static_cast<Vertex>(size_);
    first_node_[size_++] = node;
    slots_[i] = Slot{tag, v};
    return v;
  }

 private:
  std::size_t mask() const noexcept { return slots_.size() - 1; }
  std::string_view key(Vertex v) const noexcept { return ir_.nodes[first_node_[v]].id; }

  const PipelineIR& ir_;
  std::span<Slot> slots_;
  std::span<std::size_t> first_node_;
  std::size_t size_ = 0;
};

}  // namespace

GraphIndex::GraphIndex(const PipelineIR& ir) {
  const std::size_t n = ir.nodes.size();
  const std::size_t m = ir.edges.size();

  // What only the construction needs, sized for the most vertices the graph
  // can have (one per node); the part a graph of repeated ids leaves unused
  // is never touched. Parsers chain node i to node i + 1 as edge i: whether
  // edge i leaves node i and enters node i + 1 is settled while both ids are
  // in cache, and such edge ends need no hash lookup. Until the vertices are
  // counted, what the index keeps is gathered here too.
  std::span<Slot> slots;
  std::span<std::size_t> first_node;
  std::span<Vertex> node_vertex;
  std::span<std::uint8_t> node_is_pardo;
  std::span<std::uint8_t> has_source;
  std::span<std::uint8_t> has_pardo;
  std::span<std::uint8_t> from_is_node;
  std::span<std::uint8_t> to_is_node;
  std::span<Link> links;
  std::span<std::size_t> by_target_begin;
  std::span<Vertex> by_target;
  std::span<Vertex> last;
  std::span<std::size_t> fill;
  WalkScratch scratch;
  scratch.carve([&](ArrayCutter& take) {
    take(slots, id_table_size(n), Slot{});
    take.room(first_node, n);
    take.room(node_vertex, n);
    take.room(node_is_pardo, n);
    take.room(has_source, n);
    take.room(has_pardo, n);
    take(from_is_node, m, 0);
    take(to_is_node, m, 0);
    take.room(links, m);
    take.room(by_target_begin, n + 1);
    take.room(by_target, m);
    take.room(last, n);
    take.room(fill, n);
  });
  IdTable ids(ir, slots, first_node);

  // The hash of each id is taken a few nodes ahead of its insertion, so that
  // its slot can be asked for in time.
  std::array<std::uint32_t, 2 * kAhead> tags;
  const auto tag_of = [&](std::size_t i) -> std::uint32_t& { return tags[i % tags.size()]; };
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) tag_of(i) = hash_id(ir.nodes[i].id);
  for (std::size_t i = 0; i < n; ++i) {
    if (const std::size_t ahead = i + 3 * kAhead; ahead < n) {
      // The id and the kind of a node lie in different cache lines.
      prefetch(&ir.nodes[ahead].id);
      prefetch(reinterpret_cast<const char*>(&ir.nodes[ahead].node_type + 1) - 1);
      if (ahead < m) prefetch(&ir.edges[ahead]);
    }
    if (const std::size_t ahead = i + 2 * kAhead; ahead < n) {
      prefetch(ir.nodes[ahead].id.data());
      if (ahead < m) prefetch(ir.edges[ahead].from.data());
      if (ahead <= m) prefetch(ir.edges[ahead - 1].to.data());
    }
    if (const std::size_t ahead = i + kAhead; ahead < n) {
      tag_of(ahead) = hash_id(ir.nodes[ahead].id);
      ids.prefetch_slot(tag_of(ahead));
    }
    const TransformNode& node = ir.nodes[i];
    const std::size_t known = ids.size();
    const Vertex v = ids.insert(i, tag_of(i));
    if (v == known) {
      has_source[v] = 0;
      has_pardo[v] = 0;
    }
    node_vertex[i] = v;
    if (std::holds_alternative<transform::Source>(node.node_type)) {
      has_source[v] = 1;
      any_source_ = true;
    }
    const bool pardo = std::holds_alternative<transform::ParDo>(node.node_type);
    node_is_pardo[i] = pardo ? 1 : 0;
    if (pardo) has_pardo[v] = 1;
    if (i < m) from_is_node[i] = ir.edges[i].from == node.id ? 1 : 0;
    if (i > 0 && i <= m) to_is_node[i - 1] = ir.edges[i - 1].to == node.id ? 1 : 0;
  }
  const std::size_t vertices = ids.size();

  // What the index keeps, now that the vertices are counted. Successors
  // number at most one per edge and one per pair of vertices; cut to what
  // the graph has once that is known. No vertex, no offsets.
  block_.carve([&](ArrayCutter& take) {
    take.room(node_vertex_, n);
    take.room(node_is_pardo_, n);
    take.room(has_source_, vertices);
    take.room(has_pardo_, vertices);
    take(edges_into_, vertices, 0);
    take(edges_out_of_, vertices, 0);
    take(last_target_, vertices, kNone);
    take.room(successor_begin_, vertices == 0 ? 0 : vertices + 1);
    take.room(successors_,
              static_cast<std::size_t>(std::min<std::uint64_t>(m, std::uint64_t{vertices} * vertices)));
  });
  std::copy(node_vertex.begin(), node_vertex.end(), node_vertex_.begin());
  std::copy(node_is_pardo.begin(), node_is_pardo.end(), node_is_pardo_.begin());
  std::copy_n(has_source.begin(), vertices, has_source_.begin());
  std::copy_n(has_pardo.begin(), vertices, has_pardo_.begin());

  // Edges between two node ids, grouped by target (counting sort), so that
  // each vertex's successors come out in ascending order without sorting.
  std::size_t link_count = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const Edge& edge = ir.edges[i];
    const Vertex from = from_is_node[i] != 0 ? node_vertex_[i] : ids.find(edge.from);
    const Vertex to = to_is_node[i] != 0 ? node_vertex_[i + 1] : ids.find(edge.to);
    if (to != kNone) ++edges_into_[to];
    if (from == kNone) continue;
    ++edges_out_of_[from];
    last_target_[from] = to;
    if (to != kNone) links[link_count++] = Link{from, to};
  }
  links = links.first(link_count);
  by_target_begin = by_target_begin.first(vertices + 1);
  std::fill(by_target_begin.begin(), by_target_begin.end(), 0);
  for (const Link& link : links) ++by_target_begin[link.to + 1];
  for (std::size_t v = 0; v < vertices; ++v) by_target_begin[v + 1] += by_target_begin[v];
  std::copy(by_target_begin.begin(), by_target_begin.end() - 1, fill.begin());
  for (const Link& link : links) by_target[fill[link.to]++] = link.from;

  if (vertices == 0) return;

  // Walk targets in ascending order; a repeated (from, to) pair is adjacent
  // there, so one "last target seen" mark per source removes it. Run twice:
  // to count each vertex's successors, then to place them.
  const auto for_each_distinct_link = [&](auto&& visit) {
    std::fill_n(last.begin(), vertices, kNone);
    for (Vertex to = 0; to < vertices; ++to) {
      for (std::size_t i = by_target_begin[to]; i < by_target_begin[to + 1]; ++i) {
        const Vertex from = by_target[i];
        if (last[from] == to) continue;
        last[from] = to;
        visit(from, to);
      }
    }
  };
  std::fill(successor_begin_.begin(), successor_begin_.end(), 0);
  for_each_distinct_link([&](Vertex from, Vertex) { ++successor_begin_[from + 1]; });
  for (std::size_t v = 0; v < vertices; ++v) successor_begin_[v + 1] += successor_begin_[v];
  successors_ = successors_.first(successor_begin_[vertices]);
  std::copy(successor_begin_.begin(), successor_begin_.end() - 1, fill.begin());
  for_each_distinct_link([&](Vertex from, Vertex to) { successors_[fill[from]++] = to; });
}

namespace {

// A vertex on a walk's stack and the position of its next successor.
struct Frame {
  Vertex v;
  std::size_t next;
};

}  // namespace

bool has_cycle(const GraphIndex& index) {
  enum : std::uint8_t { kUnseen, kOnPath, kDone };
  const std::size_t vertices = index.vertex_count();
  std::span<std::uint8_t> state;
  FixedStack<Frame> stack;
  WalkScratch scratch;
  scratch.carve([&](ArrayCutter& take) {
    take(state, vertices, kUnseen);
    take.room(stack, vertices);  // a vertex is pushed once, when first seen
  });
  for (Vertex root = 0; root < vertices; ++root) {
    if (state[root] != kUnseen) continue;
    state[root] = kOnPath;
    stack.push({root, 0});
    while (!stack.empty()) {
      auto& [v, next] = stack.back();
      const auto successors = index.successors(v);
      if (next == successors.size()) {
        state[v] = kDone;
        stack.pop();
        continue;
      }
      const Vertex w = successors[next++];
      if (state[w] == kOnPath) return true;
      if (state[w] == kUnseen) {
        state[w] = kOnPath;
        stack.push({w, 0});
      }
    }
  }
  return false;
}

namespace {

// How a vertex's run of single successors ends: at `end` (the first vertex on
// it with zero or several successors, the vertex itself if it has not exactly
// one) after `steps` steps, or, with `end` == kNone, by closing a cycle of
// `cycle` vertices after `steps` steps.
struct RunEnd {
  Vertex end;
  std::size_t steps;
  std::size_t cycle;
};

// The arrays of calculate_depth, in one block sized once. A value of 0 means
// "nothing" in the maxima of the walks: every real term is at least 1.
struct DepthScratch {
  explicit DepthScratch(std::size_t vertices) {
    block.carve([&](ArrayCutter& take) {
      take.room(runs, vertices);  // each set as its run is resolved
      take(resolved, vertices, 0);
      take(position, vertices, 0);
      take.room(path, vertices);
      take(child_begin, vertices + 1, 0);
      take.room(children, vertices);  // a vertex is the child of its one successor at most
      take.room(fill, vertices);
      take(needed, vertices, 0);
      take(walk, vertices, 0);
      // Set when a walk enters the vertex, read only for vertices it has entered.
      take.room(depth, vertices);
      take.room(parent, vertices);
      take.room(term, vertices);
      // Set over a run tree bottom-up (below) or top-down (the others) before
      // they are read.
      take.room(below, vertices);
      take.room(aside, vertices);
      take.room(entry, vertices);
      take.room(stack, vertices);
      take.room(order, vertices);
    });
  }

  // The runs (resolve_runs).
  std::span<RunEnd> runs;
  std::span<std::uint8_t> resolved;
  std::span<std::size_t> position;  // on the current path, + 1
  FixedStack<Vertex> path;
  // The run trees.
  std::span<std::size_t> child_begin;
  std::span<Vertex> children;
  std::span<std::size_t> fill;
  std::span<std::uint8_t> needed;  // a Source's run ends at it
  // The walks from each run end.
  std::span<std::uint32_t> walk;  // which walk reached the vertex (+ 1)
  std::span<std::size_t> depth;   // steps from the walk's root
  std::span<Vertex> parent;       // the vertex it was entered from
  std::span<std::size_t> term;    // depth + 1, + 1 more if it met a visited successor
  std::span<std::size_t> below;   // max term over its run subtree (itself included)
  std::span<std::size_t> aside;   // max term over the run tree off its path and below it
  std::span<std::size_t> entry;   // max entry term of its proper run ancestors
  FixedStack<Frame> stack;
  FixedStack<Vertex> order;
  WalkScratch block;
};

void resolve_runs(const GraphIndex& index, DepthScratch& x) {
  const std::size_t vertices = index.vertex_count();
  for (Vertex start = 0; start < vertices; ++start) {
    Vertex v = start;
    while (x.resolved[v] == 0) {
      const auto successors = index.successors(v);
      if (successors.size() != 1) {
        x.runs[v] = RunEnd{v, 0, 0};
        x.resolved[v] = 1;
        break;
      }
      if (x.position[v] != 0) {  // the path closes a cycle at v
        const std::size_t from = x.position[v] - 1;
        for (std::size_t i = from; i < x.path.size(); ++i) {
          x.runs[x.path[i]] = RunEnd{kNone, 0, x.path.size() - from};
          x.resolved[x.path[i]] = 1;
          x.position[x.path[i]] = 0;
        }
        x.path.truncate(from);
        break;
      }
      x.path.push(v);
      x.position[v] = x.path.size();
      v = successors[0];
    }
    const auto path = x.path.items();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const RunEnd& next = x.runs[index.successors(*it)[0]];
      x.runs[*it] = RunEnd{next.end, next.steps + 1, next.cycle};
      x.resolved[*it] = 1;
      x.position[*it] = 0;
    }
    x.path.clear();
  }
}

}  // namespace

// Why this equals one fresh walk per Source. In a walk, a vertex without
// successors is worth 1 and any other 1 + the largest over its successors
// (1 for one already visited); unrolled, the root's value is the largest
// over walked vertices v of term(v) = depth(v) + 1, plus 1 when v met an
// already visited successor.
//
// A Source s whose run is s = u0 -> ... -> u(m-1) -> h walks the run, then
// walks from h with the run visited. Take T, the fresh walk from h. A run
// vertex has one successor, the next on the run, so in T its subtree holds
// run vertices only, and T never meets a run vertex after leaving it except
// through its single entering edge. Hence the walk from h with the run
// visited is T with the run's vertices cut out; a vertex of T that entered
// a run vertex x now meets it visited, which gives the term depth(x) + 1.
// So depth(s) = m + max(term over T off the run, depth(x) + 1 over run
// vertices x entered in T from outside the run). The runs ending at h form
// a tree (parent = successor); "off the run" is off the path from s to h in
// it, which the usual top-down maxima give for every s at once.
//
// Stopped at the budget inside the walk T from h, the terms T has reached
// already stand: a vertex's depth is fixed when it is entered and its term
// only grows. Outside h's run tree they count for every Source whose run ends
// at h, after its run; all of them for h itself. A Source whose run ends at a
// vertex not yet walked is worth at least its run and that vertex.
Depth calculate_depth(const GraphIndex& index, std::size_t walk_budget) {
  if (!index.any_source()) return {index.node_count(), true};
  const std::size_t vertices = index.vertex_count();
  DepthScratch x(vertices);
  resolve_runs(index, x);
  const std::span<const RunEnd> runs = x.runs;

  // Run trees: the single-successor vertices that end at a vertex, each
  // listed under its successor.
  const std::span<std::size_t> child_begin = x.child_begin;
  for (Vertex v = 0; v < vertices; ++v) {
    if (runs[v].end != kNone && runs[v].end != v) ++child_begin[index.successors(v)[0] + 1];
  }
  for (std::size_t v = 0; v < vertices; ++v) child_begin[v + 1] += child_begin[v];
  const std::span<Vertex> children = x.children.first(child_begin[vertices]);
  std::copy(child_begin.begin(), child_begin.end() - 1, x.fill.begin());
  for (Vertex v = 0; v < vertices; ++v) {
    if (runs[v].end != kNone && runs[v].end != v) children[x.fill[index.successors(v)[0]]++] = v;
  }

  std::size_t best = 0;
  for (Vertex s = 0; s < vertices; ++s) {
    if (!index.has_source(s)) continue;
    const RunEnd& run = runs[s];
    if (run.end == kNone) {
      // Around the cycle; its last vertex meets the first visited.
      best = std::max(best, run.steps + run.cycle + 1);
    } else {
      x.needed[run.end] = 1;
    }
  }

  // The lower bound when the budget runs out in the walk from h, which has
  // reached the terms given.
  const auto stopped = [&](Vertex h, std::size_t all_terms, std::size_t off_runs) {
    for (Vertex s = 0; s < vertices; ++s) {
      if (!index.has_source(s) || runs[s].end == kNone) continue;
      const std::size_t reached = runs[s].end == h ? (s == h ? all_terms : off_runs) : 1;
      best = std::max(best, runs[s].steps + reached);
    }
    return Depth{best, false};
  };

  std::uint32_t walk_id = 0;
  for (Vertex h = 0; h < vertices; ++h) {
    if (x.needed[h] == 0) continue;
    ++walk_id;
    const auto in_walk = [&](Vertex v) { return x.walk[v] == walk_id; };
    const auto on_run_to_h = [&](Vertex v) { return v != h && runs[v].end == h; };

    // T: the fresh walk from h. The maxima are kept as terms are set, so
    // that they hold what the walk has reached wherever it stops.
    std::size_t all_terms = 1;  // max term over T
    std::size_t off_runs = 1;   // max term over T outside h's run tree
    const auto reach = [&](Vertex v) {
      all_terms = std::max(all_terms, x.term[v]);
      if (!on_run_to_h(v)) off_runs = std::max(off_runs, x.term[v]);
    };
    x.walk[h] = walk_id;
    x.depth[h] = 0;
    x.parent[h] = kNone;
    x.term[h] = 1;
    x.stack.push({h, 0});
    while (!x.stack.empty()) {
      if (walk_budget-- == 0) return stopped(h, all_terms, off_runs);
      auto& [v, next] = x.stack.back();
      const auto successors = index.successors(v);
      if (next == successors.size()) {
        x.stack.pop();
        continue;
      }
      const Vertex w = successors[next++];
      if (in_walk(w)) {
        x.term[v] = x.depth[v] + 2;
        reach(v);
      } else {
        x.walk[w] = walk_id;
        x.depth[w] = x.depth[v] + 1;
        x.parent[w] = v;
        x.term[w] = x.depth[w] + 1;
        reach(w);
        x.stack.push({w, 0});
      }
    }
    const auto term_of = [&](Vertex v) { return in_walk(v) ? x.term[v] : 0; };

    // h's run tree, top-down order.
    x.order.clear();
    x.order.push(h);
    for (std::size_t i = 0; i < x.order.size(); ++i) {
      const Vertex v = x.order[i];
      for (std::size_t c = child_begin[v]; c < child_begin[v + 1]; ++c) x.order.push(children[c]);
    }
    const auto order = x.order.items();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const Vertex v = *it;
      std::size_t m = v == h ? 0 : term_of(v);
      for (std::size_t i = child_begin[v]; i < child_begin[v + 1]; ++i) m = std::max(m, x.below[children[i]]);
      x.below[v] = m;
    }
    for (const Vertex v : order) {
      // The two largest subtree maxima among v's children, for "all but one".
      std::size_t first = 0;
      std::size_t second = 0;
      Vertex first_child = kNone;
      for (std::size_t i = child_begin[v]; i < child_begin[v + 1]; ++i) {
        const std::size_t b = x.below[children[i]];
        if (b > first) {
          second = first;
          first = b;
          first_child = children[i];
        } else if (b > second) {
          second = b;
        }
      }
      for (std::size_t i = child_begin[v]; i < child_begin[v + 1]; ++i) {
        const Vertex c = children[i];
        const std::size_t siblings = c == first_child ? second : first;
        x.aside[c] = std::max(v == h ? 0 : x.aside[v], siblings);
        // v on c's path is cut out; T entered it from outside the path unless from c.
        const std::size_t v_entry = v != h && in_walk(v) && x.parent[v] != c ? x.depth[v] + 1 : 0;
        x.entry[c] = std::max(v == h ? 0 : x.entry[v], v_entry);
      }
      if (!index.has_source(v)) continue;
      if (v == h) {
        best = std::max(best, all_terms);
        continue;
      }
      const std::size_t own_entry = in_walk(v) ? x.depth[v] + 1 : 0;
      const std::size_t rest = std::max({off_runs, x.aside[v], first, x.entry[v], own_entry});
      best = std::max(best, runs[v].steps + rest);
    }
  }
  return {best, true};
}

std::size_t calculate_max_fan_in(const GraphIndex& index) {
  std::size_t best = 0;
  for (Vertex v = 0; v < index.vertex_count(); ++v) best = std::max(best, index.edges_into(v));
  return best;
}

std::size_t calculate_max_fan_out(const GraphIndex& index) {
  std::size_t best = 0;
  for (Vertex v = 0; v < index.vertex_count(); ++v) best = std::max(best, index.edges_out_of(v));
  return best;
}

}  // namespace dadeduzevov
