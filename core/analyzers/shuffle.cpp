#include "core/analyzers/shuffle.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/analyzer/selections.h"
#include "core/support/format.h"

namespace dadeduzevov {
namespace {

// Output contract. A stage row's id and title take the stage number, its
// description the node's name.
constexpr FindingText kGroupByKeyStage{
    .id = "SHUFFLE_GROUPBYKEY_{}",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Stage {}: GroupByKey shuffle operation",
    .description =
        "Transform '{}' uses GroupByKey, which triggers a full shuffle. This is expensive and "
        "should be used carefully.",
    .recommendation =
        "Consider using CombinePerKey instead if you're computing an associative, "
        "commutative operation (sum, count, max, etc.)",
    .impact = Impact{1.8, 300.0, std::nullopt},
    .confidence = 0.85f};

constexpr FindingText kCoGroupByKeyStage{
    .id = "SHUFFLE_COGROUPBYKEY_{}",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "Stage {}: CoGroupByKey (join) shuffle operation",
    .description =
        "Transform '{}' uses CoGroupByKey for a join operation. This requires full shuffle of "
        "both inputs.",
    .recommendation = "Consider pre-aggregating the larger input before the join to reduce shuffle volume.",
    .impact = Impact{2.5, 800.0, std::nullopt},
    .confidence = 0.88f};

constexpr FindingText kCombinePerKeyStage{
    .id = "SHUFFLE_COMBINEPERKEY_{}",
    .severity = RiskSeverity::Low,
    .type = FindingType::PerformanceRisk,
    .title = "Stage {}: CombinePerKey operation (optimized)",
    .description =
        "Transform '{}' uses CombinePerKey, which is more efficient than GroupByKey for "
        "associative operations.",
    .recommendation = std::nullopt,
    .impact = std::nullopt,
    .confidence = 0.9f};

// The title takes the number of list entries (two per pair).
constexpr FindingText kConsecutive{
    .id = "SHUFFLE_CONSECUTIVE",
    .severity = RiskSeverity::High,
    .type = FindingType::CostRisk,
    .title = "Multiple consecutive shuffle operations detected ({} stages)",
    .description = "Multiple shuffles in sequence dramatically increase cost and latency.",
    .recommendation =
        "Consider reorganizing the pipeline to minimize reshuffles. If possible, push "
        "aggregations before joins.",
    .impact = Impact{3.5, 1200.0, std::nullopt},
    .confidence = 0.8f};

// The stage row of a shuffle node; nullptr for any other node.
const FindingText* stage_text(const TransformType& type) {
  if (std::holds_alternative<transform::GroupByKey>(type)) return &kGroupByKeyStage;
  if (std::holds_alternative<transform::CoGroupByKey>(type)) return &kCoGroupByKeyStage;
  if (std::holds_alternative<transform::CombinePerKey>(type)) return &kCombinePerKeyStage;
  return nullptr;
}

// Past the limit the description says how much of the list the affected
// nodes leave out: the fixed description, the entries listed, the rest.
constexpr std::string_view kConsecutiveCut =
    "{} The affected nodes list the first {} entries; {} more are left out.";

bool is_shuffle(const TransformNode& node) { return is_shuffle_operation(node.node_type); }

using Vertex = GraphIndex::Vertex;
constexpr Vertex kNone = GraphIndex::kNone;

// Items (numbered positions in a list of nodes) grouped by the vertex of
// their node, each group in ascending item order. Counted first, which is
// all `count` needs; placed in their groups only when those are wanted.
struct ItemsByVertex {
  std::span<std::size_t> begin;  // vertex_count() + 1 offsets into `items`, zeroed to count
  std::span<std::size_t> items;

  // Counts an item, the next in order, whose node is at position `node`.
  void add(const GraphIndex& index, std::size_t node) { ++begin[index.vertex_of_node(node) + 1]; }
  void counted() {
    for (std::size_t v = 1; v < begin.size(); ++v) begin[v] += begin[v - 1];
  }

  // `nodes`: the node position of each item, in the order they were added.
  void place(const GraphIndex& index, std::span<const std::size_t> nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) items[begin[index.vertex_of_node(nodes[i])]++] = i;
    // Each offset served as its group's cursor and now holds the next
    // group's start: moved back one place.
    std::copy_backward(begin.begin(), begin.end() - 1, begin.end());
    begin[0] = 0;
  }

  std::size_t count(Vertex v) const { return begin[v + 1] - begin[v]; }
};

using Range = std::pair<std::size_t, std::size_t>;  // cursor and end in ItemsByVertex::items

// The items of several vertices, one at a time in ascending order (a merge
// of their groups), so that a caller takes only as many as it needs.
class ItemMerge {
 public:
  // `heap`: room for a range per vertex added.
  ItemMerge(const ItemsByVertex& by, std::span<Range> heap) : by_(by), heap_(heap) {}

  // Every vertex before the first `next`, each at most once.
  void add(Vertex v) {
    if (by_.count(v) != 0) heap_.push({by_.begin[v], by_.begin[v + 1]});
  }

  std::optional<std::size_t> next() {
    const Later later{by_.items};
    const auto heap = heap_.items();
    if (!started_) {
      std::make_heap(heap.begin(), heap.end(), later);
      started_ = true;
    }
    if (heap.empty()) return std::nullopt;
    std::pop_heap(heap.begin(), heap.end(), later);
    auto& [cursor, end] = heap.back();
    const std::size_t item = by_.items[cursor++];
    if (cursor == end) {
      heap_.pop();
    } else {
      std::push_heap(heap.begin(), heap.end(), later);
    }
    return item;
  }

 private:
  // Heap order: the range whose next item comes first on top.
  struct Later {
    std::span<const std::size_t> items;
    bool operator()(const Range& a, const Range& b) const { return items[a.first] > items[b.first]; }
  };

  const ItemsByVertex& by_;
  FixedStack<Range> heap_;
  bool started_ = false;
};

// The list is never built: it can hold the square of the number of shuffles.
// Sorted stably by in-degree, it is, for each in-degree k in ascending order,
// the entries of in-degree k in list order. The entries a shuffle s
// contributes are s, d1, s, d2, ... over its downstream shuffles d, and those
// of in-degree k keep that pattern with the other entries struck out. So each
// k is answered by merging, in list order, the shuffles whose id has entries
// of in-degree k (its own in-degree is k, or a successor's is), and listing
// each one's downstream shuffles only as far as the limit reaches. All
// bearers of one id have the same downstream shuffles: each id's are listed
// once per k. The work is that of a few passes over the graph plus a log
// factor per entry listed.
ConsecutiveShuffles consecutive_shuffles(const PipelineIR& ir, const GraphFacts& facts,
                                         const GraphIndex& index,
                                         std::span<const TransformNode* const> shuffles, std::size_t limit) {
  ConsecutiveShuffles out;
  if (shuffles.empty()) return out;
  const std::size_t vertices = index.vertex_count();
  const auto node_of = [&](const TransformNode* shuffle) {
    return static_cast<std::size_t>(shuffle - ir.nodes.data());
  };

  // Counted first, by vertex: the shuffles, and every shuffle node (the
  // downstream ones). Every bearer of an id has the same pairs. With them,
  // how many links (below) there are, how many ids have any, and the most
  // one id has; nothing more when there is nothing to list.
  ItemsByVertex from;
  ItemsByVertex to;
  WalkScratch counting;
  counting.carve([&](ArrayCutter& take) {
    take(from.begin, vertices + 1, 0);
    take(to.begin, vertices + 1, 0);
  });
  for (const TransformNode* shuffle : shuffles) from.add(index, node_of(shuffle));
  for (std::size_t i = 0; i < facts.node_count(); ++i) {
    if (facts.kind(i).is_shuffle()) to.add(index, i);
  }
  from.counted();
  to.counted();
  std::size_t link_count = 0;
  std::size_t linked = 0;
  std::size_t widest = 0;
  for (Vertex v = 0; v < vertices; ++v) {
    if (from.count(v) == 0) continue;
    std::uint64_t pairs = 0;
    std::size_t targets = 0;
    for (const Vertex w : index.successors(v)) {
      pairs += to.count(w);
      targets += to.count(w) != 0;
    }
    out.entries += 2 * from.count(v) * pairs;
    if (targets == 0) continue;
    link_count += targets + 1;
    ++linked;
    widest = std::max(widest, targets);
  }
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(out.entries, limit));
  if (want == 0) return out;
  out.first.reserve(want);

  // Which ids have entries of which in-degree: (k, v, w) for a successor w
  // of v bearing shuffles of in-degree k; (k, v, kNone) when v's own
  // in-degree is k. Sorted, each k's links are together, and each id's
  // within them, its own link last.
  struct Link {
    std::size_t key;
    Vertex v;
    Vertex w;
    bool operator<(const Link& o) const { return std::tie(key, v, w) < std::tie(o.key, o.v, o.w); }
  };
  // The ids with entries of the current in-degree.
  struct Member {
    Vertex v = kNone;
    bool own = false;            // its bearers' own entries have the in-degree
    std::size_t first_link = 0;  // its successors of the in-degree: links[first_link, last_link)
    std::size_t last_link = 0;
    bool listed = false;
    std::size_t first_downstream = 0;  // node positions, as far as needed: downstream[first, last)
    std::size_t last_downstream = 0;
  };
  // Listing, in one block: the items in their groups, the links, the ids of
  // one in-degree and what they list. Each item listed downstream yields at
  // least one entry, so all the lists together never hold more than the
  // entries wanted.
  std::span<std::size_t> shuffle_nodes;
  std::span<std::size_t> downstream_nodes;
  FixedStack<Link> links;
  FixedStack<Member> members;
  std::span<std::size_t> member_of;  // + 1; 0 for none
  FixedStack<std::size_t> downstream;
  std::span<Range> bearer_heap;
  std::span<Range> downstream_heap;
  WalkScratch listing;
  listing.carve([&](ArrayCutter& take) {
    take.room(shuffle_nodes, shuffles.size());
    take.room(downstream_nodes, facts.counts().shuffles);
    take.room(from.items, shuffles.size());
    take.room(to.items, facts.counts().shuffles);
    take.room(links, link_count);
    take.room(members, linked);
    take(member_of, vertices, 0);
    take.room(downstream, want);
    take.room(bearer_heap, linked);
    take.room(downstream_heap, widest);
  });
  std::transform(shuffles.begin(), shuffles.end(), shuffle_nodes.begin(), node_of);
  for (std::size_t i = 0, d = 0; i < facts.node_count(); ++i) {
    if (facts.kind(i).is_shuffle()) downstream_nodes[d++] = i;
  }
  from.place(index, shuffle_nodes);
  to.place(index, downstream_nodes);
  for (Vertex v = 0; v < vertices; ++v) {
    if (from.count(v) == 0) continue;
    const std::size_t first = links.size();
    for (const Vertex w : index.successors(v)) {
      if (to.count(w) != 0) links.push({index.edges_into(w), v, w});
    }
    if (links.size() != first) links.push({index.edges_into(v), v, kNone});
  }
  const std::span<Link> sorted = links.items();
  std::sort(sorted.begin(), sorted.end());

  const auto emit = [&](const TransformNode* node) {
    out.first.push_back(node);
    return out.first.size() < want;
  };

  for (std::size_t group = 0; group < links.size() && out.first.size() < want;) {
    const std::size_t key = links[group].key;
    std::size_t end = group;
    members.clear();
    for (; end < links.size() && links[end].key == key; ++end) {
      const Link& link = links[end];
      if (member_of[link.v] == 0) {
        members.push(Member{.v = link.v, .first_link = end, .last_link = end});
        member_of[link.v] = members.size();
      }
      Member& m = members[member_of[link.v] - 1];
      if (link.w == kNone) {
        m.own = true;
      } else {
        m.last_link = end + 1;
      }
    }

    ItemMerge bearers(from, bearer_heap);
    for (const Member& m : members.items()) bearers.add(m.v);
    bool room = true;
    while (room) {
      const std::optional<std::size_t> item = bearers.next();
      if (!item) break;
      const TransformNode* s = shuffles[*item];
      Member& m = members[member_of[index.vertex_of_node(shuffle_nodes[*item])] - 1];
      if (!m.listed) {
        // Own entries come with every downstream shuffle, the others only
        // with those of the in-degree; either way each listed one yields at
        // least one entry, so no more are needed than there is room for.
        ItemMerge down(to, downstream_heap);
        if (m.own) {
          for (const Vertex w : index.successors(m.v)) down.add(w);
        } else {
          for (std::size_t i = m.first_link; i < m.last_link; ++i) down.add(links[i].w);
        }
        const std::size_t room_left = want - out.first.size();
        m.first_downstream = downstream.size();
        while (downstream.size() - m.first_downstream < room_left) {
          const std::optional<std::size_t> d = down.next();
          if (!d) break;
          downstream.push(downstream_nodes[*d]);
        }
        m.last_downstream = downstream.size();
        m.listed = true;
      }
      for (std::size_t i = m.first_downstream; i < m.last_downstream; ++i) {
        const std::size_t d = downstream[i];
        if (m.own && !(room = emit(s))) break;
        if (index.edges_into(index.vertex_of_node(d)) == key && !(room = emit(&ir.nodes[d]))) break;
      }
    }
    for (const Member& m : members.items()) member_of[m.v] = 0;
    group = end;
  }
  return out;
}

}  // namespace

std::vector<const TransformNode*> ShuffleAnalyzer::find_shuffle_operations(const PipelineIR& ir) {
  return select_nodes(ir, is_shuffle);
}

ConsecutiveShuffles ShuffleAnalyzer::find_consecutive_shuffles(const PipelineIR& ir,
                                                               std::span<const TransformNode* const> shuffles,
                                                               std::size_t limit) {
  if (shuffles.empty()) return {};
  return consecutive_shuffles(ir, GraphFacts(ir), GraphIndex(ir), shuffles, limit);
}

Result<AnalysisResult> ShuffleAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const GraphFacts& facts = graph_facts(context);
  const std::vector<const TransformNode*> shuffles = facts.select(ir, &NodeKind::is_shuffle);
  const std::size_t n = shuffles.size();
  AnalysisResult result = start_result(*this);
  result.metrics.set("shuffle_operation_count", static_cast<double>(n));
  if (n == 0) {
    result.summary = "No shuffle operations detected";
    result.confidence = 0.95f;
    return result;
  }

  result.findings.reserve(n + 1);  // one per shuffle, and the consecutive run
  std::size_t stage = 0;
  for (const TransformNode* node : shuffles) {
    const FindingText& text = *stage_text(node->node_type);
    ++stage;
    Finding f = make_finding(text, node->id);
    f.id = format_text(text.id, stage);
    f.title = format_text(text.title, stage);
    f.description = format_text(text.description, node->name);
    result.findings.push_back(std::move(f));
  }
  const ConsecutiveShuffles consecutive =
      consecutive_shuffles(ir, facts, graph_index(context), shuffles, kConsecutiveShuffleLimit);
  if (consecutive.entries >= 2) {
    Finding f = make_finding(kConsecutive, ids_of(consecutive.first));
    f.title = format_text(kConsecutive.title, consecutive.entries);
    if (const std::size_t listed = consecutive.first.size(); listed < consecutive.entries) {
      f.description =
          format_text(kConsecutiveCut, kConsecutive.description.view(), listed, consecutive.entries - listed);
    }
    result.findings.push_back(std::move(f));
  }

  result.summary = fill_in("Detected {} shuffle operation(s) across {} stage(s)", n, n);
  result.confidence = 0.85f;
  return result;
}

}  // namespace dadeduzevov
