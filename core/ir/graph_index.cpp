#include "core/ir/graph_index.h"

#include <algorithm>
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
class IdTable {
 public:
  explicit IdTable(const PipelineIR& ir) : ir_(ir), slots_(1024) {}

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
  Vertex insert(std::size_t node, std::uint32_t tag) {
    const std::string_view id = ir_.nodes[node].id;
    std::size_t i = tag & mask();
    for (; slots_[i].vertex != kNone; i = (i + 1) & mask()) {
      if (slots_[i].tag == tag && key(slots_[i].vertex) == id) return slots_[i].vertex;
    }
    const auto v = static_cast<Vertex>(first_node_.size());
    first_node_.push_back(node);
    slots_[i] = Slot{tag, v};
    if (2 * first_node_.size() > slots_.size()) grow();
    return v;
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    Vertex vertex = kNone;
  };

  std::size_t mask() const noexcept { return slots_.size() - 1; }
  std::string_view key(Vertex v) const noexcept { return ir_.nodes[first_node_[v]].id; }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.vertex == kNone) continue;
      std::size_t i = slot.tag & mask();
      while (slots_[i].vertex != kNone) i = (i + 1) & mask();
      slots_[i] = slot;
    }
  }

  const PipelineIR& ir_;
  std::vector<Slot> slots_;  // size a power of two, at most half full
  std::vector<std::size_t> first_node_;
};

}  // namespace

GraphIndex::GraphIndex(const PipelineIR& ir) {
  const std::size_t n = ir.nodes.size();
  const std::size_t m = ir.edges.size();
  IdTable ids(ir);
  // The hash of each id is taken a few nodes ahead of its insertion, so that
  // its slot can be asked for in time.
  std::vector<std::uint32_t> tags(n);
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) tags[i] = hash_id(ir.nodes[i].id);
  // Parsers chain node i to node i + 1 as edge i: whether edge i leaves node i
  // and enters node i + 1 is settled while both ids are in cache, and such
  // edge ends need no hash lookup.
  std::vector<std::uint8_t> from_is_node(m);
  std::vector<std::uint8_t> to_is_node(m);
  node_vertex_.resize(n);
  node_is_pardo_.resize(n);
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
      tags[ahead] = hash_id(ir.nodes[ahead].id);
      ids.prefetch_slot(tags[ahead]);
    }
    const TransformNode& node = ir.nodes[i];
    const Vertex v = ids.insert(i, tags[i]);
    if (v == has_source_.size()) {
      has_source_.push_back(0);
      has_pardo_.push_back(0);
    }
    node_vertex_[i] = v;
    if (std::holds_alternative<transform::Source>(node.node_type)) {
      has_source_[v] = 1;
      any_source_ = true;
    }
    const bool pardo = std::holds_alternative<transform::ParDo>(node.node_type);
    node_is_pardo_[i] = pardo ? 1 : 0;
    if (pardo) has_pardo_[v] = 1;
    if (i < m) from_is_node[i] = ir.edges[i].from == node.id ? 1 : 0;
    if (i > 0 && i <= m) to_is_node[i - 1] = ir.edges[i - 1].to == node.id ? 1 : 0;
  }
  tags = {};
  const std::size_t vertices = has_source_.size();

  // Edges between two node ids, grouped by target (counting sort), so that
  // each vertex's successors come out in ascending order without sorting.
  edges_into_.assign(vertices, 0);
  edges_out_of_.assign(vertices, 0);
  last_target_.assign(vertices, kNone);
  std::vector<std::pair<Vertex, Vertex>> links;
  links.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    const Edge& edge = ir.edges[i];
    const Vertex from = from_is_node[i] != 0 ? node_vertex_[i] : ids.find(edge.from);
    const Vertex to = to_is_node[i] != 0 ? node_vertex_[i + 1] : ids.find(edge.to);
    if (to != kNone) ++edges_into_[to];
    if (from == kNone) continue;
    ++edges_out_of_[from];
    last_target_[from] = to;
    if (to != kNone) links.emplace_back(from, to);
  }
  std::vector<std::size_t> by_target_begin(vertices + 1, 0);
  for (const auto& link : links) ++by_target_begin[link.second + 1];
  for (std::size_t v = 0; v < vertices; ++v) by_target_begin[v + 1] += by_target_begin[v];
  std::vector<Vertex> by_target(links.size());
  {
    std::vector<std::size_t> fill(by_target_begin.begin(), by_target_begin.end() - 1);
    for (const auto& link : links) by_target[fill[link.second]++] = link.first;
  }
  links = {};

  // Walk targets in ascending order; a repeated (from, to) pair is adjacent
  // there, so one "last target seen" mark per source removes it. Run twice:
  // to count each vertex's successors, then to place them.
  std::vector<Vertex> last(vertices);
  const auto for_each_distinct_link = [&](auto&& visit) {
    std::fill(last.begin(), last.end(), kNone);
    for (Vertex to = 0; to < vertices; ++to) {
      for (std::size_t i = by_target_begin[to]; i < by_target_begin[to + 1]; ++i) {
        const Vertex from = by_target[i];
        if (last[from] == to) continue;
        last[from] = to;
        visit(from, to);
      }
    }
  };
  successor_begin_.assign(vertices + 1, 0);
  for_each_distinct_link([&](Vertex from, Vertex) { ++successor_begin_[from + 1]; });
  for (std::size_t v = 0; v < vertices; ++v) successor_begin_[v + 1] += successor_begin_[v];
  successors_.resize(successor_begin_[vertices]);
  std::vector<std::size_t> fill(successor_begin_.begin(), successor_begin_.end() - 1);
  for_each_distinct_link([&](Vertex from, Vertex to) { successors_[fill[from]++] = to; });
}

bool has_cycle(const GraphIndex& index) {
  enum : std::uint8_t { kUnseen, kOnPath, kDone };
  const std::size_t vertices = index.vertex_count();
  std::vector<std::uint8_t> state(vertices, kUnseen);
  std::vector<std::pair<Vertex, std::size_t>> stack;  // vertex, next successor
  for (Vertex root = 0; root < vertices; ++root) {
    if (state[root] != kUnseen) continue;
    state[root] = kOnPath;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      auto& [v, next] = stack.back();
      const auto successors = index.successors(v);
      if (next == successors.size()) {
        state[v] = kDone;
        stack.pop_back();
        continue;
      }
      const Vertex w = successors[next++];
      if (state[w] == kOnPath) return true;
      if (state[w] == kUnseen) {
        state[w] = kOnPath;
        stack.emplace_back(w, 0);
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
  Vertex end = kNone;
  std::size_t steps = 0;
  std::size_t cycle = 0;
};

std::vector<RunEnd> resolve_runs(const GraphIndex& index) {
  const std::size_t vertices = index.vertex_count();
  std::vector<RunEnd> runs(vertices);
  std::vector<std::uint8_t> resolved(vertices, 0);
  std::vector<std::size_t> position(vertices, 0);  // on the current path, + 1
  std::vector<Vertex> path;
  for (Vertex start = 0; start < vertices; ++start) {
    Vertex v = start;
    while (resolved[v] == 0) {
      const auto successors = index.successors(v);
      if (successors.size() != 1) {
        runs[v] = RunEnd{v, 0, 0};
        resolved[v] = 1;
        break;
      }
      if (position[v] != 0) {  // the path closes a cycle at v
        const std::size_t from = position[v] - 1;
        for (std::size_t i = from; i < path.size(); ++i) {
          runs[path[i]] = RunEnd{kNone, 0, path.size() - from};
          resolved[path[i]] = 1;
          position[path[i]] = 0;
        }
        path.resize(from);
        break;
      }
      path.push_back(v);
      position[v] = path.size();
      v = successors[0];
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const RunEnd& next = runs[index.successors(*it)[0]];
      runs[*it] = RunEnd{next.end, next.steps + 1, next.cycle};
      resolved[*it] = 1;
      position[*it] = 0;
    }
    path.clear();
  }
  return runs;
}

// Scratch space for the walks from each run end, sized once. A value of 0
// means "nothing" in the maxima below: every real term is at least 1.
struct DepthScratch {
  explicit DepthScratch(std::size_t vertices)
      : walk(vertices, 0),
        depth(vertices, 0),
        parent(vertices, kNone),
        term(vertices, 0),
        below(vertices, 0),
        aside(vertices, 0),
        entry(vertices, 0) {}

  std::vector<std::uint32_t> walk;  // which walk reached the vertex (+ 1)
  std::vector<std::size_t> depth;   // steps from the walk's root
  std::vector<Vertex> parent;       // the vertex it was entered from
  std::vector<std::size_t> term;    // depth + 1, + 1 more if it met a visited successor
  std::vector<std::size_t> below;   // max term over its run subtree (itself included)
  std::vector<std::size_t> aside;   // max term over the run tree off its path and below it
  std::vector<std::size_t> entry;   // max entry term of its proper run ancestors
  std::vector<std::pair<Vertex, std::size_t>> stack;
  std::vector<Vertex> order;
};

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
  const std::vector<RunEnd> runs = resolve_runs(index);

  // Run trees: the single-successor vertices that end at a vertex, each
  // listed under its successor.
  std::vector<std::size_t> child_begin(vertices + 1, 0);
  for (Vertex v = 0; v < vertices; ++v) {
    if (runs[v].end != kNone && runs[v].end != v) ++child_begin[index.successors(v)[0] + 1];
  }
  for (std::size_t v = 0; v < vertices; ++v) child_begin[v + 1] += child_begin[v];
  std::vector<Vertex> children(child_begin[vertices]);
  {
    std::vector<std::size_t> fill(child_begin.begin(), child_begin.end() - 1);
    for (Vertex v = 0; v < vertices; ++v) {
      if (runs[v].end != kNone && runs[v].end != v) children[fill[index.successors(v)[0]]++] = v;
    }
  }

  std::size_t best = 0;
  std::vector<std::uint8_t> needed(vertices, 0);
  for (Vertex s = 0; s < vertices; ++s) {
    if (!index.has_source(s)) continue;
    const RunEnd& run = runs[s];
    if (run.end == kNone) {
      // Around the cycle; its last vertex meets the first visited.
      best = std::max(best, run.steps + run.cycle + 1);
    } else {
      needed[run.end] = 1;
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

  DepthScratch x(vertices);
  std::uint32_t walk_id = 0;
  for (Vertex h = 0; h < vertices; ++h) {
    if (needed[h] == 0) continue;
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
    x.stack.emplace_back(h, 0);
    while (!x.stack.empty()) {
      if (walk_budget-- == 0) return stopped(h, all_terms, off_runs);
      auto& [v, next] = x.stack.back();
      const auto successors = index.successors(v);
      if (next == successors.size()) {
        x.stack.pop_back();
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
        x.stack.emplace_back(w, 0);
      }
    }
    const auto term_of = [&](Vertex v) { return in_walk(v) ? x.term[v] : 0; };

    // h's run tree, top-down order.
    x.order.clear();
    x.order.push_back(h);
    for (std::size_t i = 0; i < x.order.size(); ++i) {
      const Vertex v = x.order[i];
      x.order.insert(x.order.end(), children.begin() + child_begin[v], children.begin() + child_begin[v + 1]);
    }
    for (auto it = x.order.rbegin(); it != x.order.rend(); ++it) {
      const Vertex v = *it;
      std::size_t m = v == h ? 0 : term_of(v);
      for (std::size_t i = child_begin[v]; i < child_begin[v + 1]; ++i) m = std::max(m, x.below[children[i]]);
      x.below[v] = m;
    }
    for (const Vertex v : x.order) {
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
