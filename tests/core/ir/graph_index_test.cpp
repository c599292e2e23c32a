/*
 * Checks that GraphIndex turns a graph's nodes and edges into vertices, one per distinct node id
 * in order of first appearance, with each vertex's successors, edge counts and last target. The
 * parameterised cases give these expectations per node and per vertex; the remaining tests cover
 * the graph's scale and the helpers it builds on. FixedStack pushes onto room it is given, and
 * ArrayBlock carves one block into consecutive typed arrays: inline when they fit in its buffer,
 * otherwise in one heap block. Under AddressSanitizer the gaps between carved arrays are poisoned.
 */
#include "core/ir/graph_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/ir/graph_builders.h"

namespace dadeduzevov {
namespace {

using Vertex = GraphIndex::Vertex;
// Expected last target of a vertex that no edge leaves; also the fill value for the carved marks
// array below.
constexpr Vertex kNone = GraphIndex::kNone;

TransformNode node(KeptText id, TransformType type = transform::Flatten{}) {
  return test_support::make_node(id, std::move(type));
}

// Unlike chained_graph, edges are taken as given, so a case can name ids that no node bears,
// repeat an edge or have edges without nodes.
PipelineIR with_edges(std::vector<TransformNode> nodes, std::vector<Edge> edges) {
  PipelineIR ir = PipelineIR::create("test");
  ir.nodes = std::move(nodes);
  ir.edges = std::move(edges);
  return ir;
}

// node_vertex is indexed by node; every other vector is indexed by vertex, and the size of
// successors is the expected vertex count.
struct IndexCase {
  const char* label;
  std::function<PipelineIR()> build;
  std::vector<Vertex> node_vertex;
  std::vector<std::vector<Vertex>> successors;  // per vertex
  std::vector<std::size_t> edges_into;
  std::vector<std::size_t> edges_out_of;
  std::vector<Vertex> last_target;
};

class GraphIndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(GraphIndexCases, HoldsTheGraphById) {
  const IndexCase& c = GetParam();
  const PipelineIR ir = c.build();
  const GraphIndex index(ir);
  // Node count stays the node list's size even when ids repeat; only the vertex count shrinks.
  ASSERT_EQ(index.node_count(), ir.nodes.size());
  ASSERT_EQ(index.vertex_count(), c.successors.size());
  for (std::size_t i = 0; i < index.node_count(); ++i)
    EXPECT_EQ(index.vertex_of_node(i), c.node_vertex[i]) << i;
  // Each vertex is checked against all four expectations, so a case must give exactly vertex_count
  // entries in each per-vertex vector.
  for (Vertex v = 0; v < index.vertex_count(); ++v) {
    const auto successors = index.successors(v);
    EXPECT_EQ(std::vector<Vertex>(successors.begin(), successors.end()), c.successors[v]) << v;
    EXPECT_EQ(index.edges_into(v), c.edges_into[v]) << v;
    EXPECT_EQ(index.edges_out_of(v), c.edges_out_of[v]) << v;
    EXPECT_EQ(index.last_target(v), c.last_target[v]) << v;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Shapes, GraphIndexCases,
    ::testing::Values(
        IndexCase{"Empty", [] { return with_edges({}, {}); }, {}, {}, {}, {}, {}},
        IndexCase{"EdgesWithoutNodes", [] { return with_edges({}, {{"a", "b"}, {"b", "a"}}); }, {}, {}, {}, {}, {}},
        IndexCase{"NodesWithoutEdges", [] { return with_edges({node("a"), node("b"), node("a")}, {}); },
                  {0, 1, 0}, {{}, {}}, {0, 0}, {0, 0}, {kNone, kNone}},
        IndexCase{"OneIdRepeatedIsASelfLoop",
                  [] { return test_support::chained_graph({node("g"), node("g"), node("g")}); },
                  {0, 0, 0}, {{0}}, {2}, {2}, {0}},
        IndexCase{"EndsNamingNoNodeCountOnlyWhereIdsExist",
                  [] { return with_edges({node("a"), node("b")}, {{"a", "ghost"}, {"ghost", "b"}, {"ghost", "b"}}); },
                  {0, 1}, {{}, {}}, {0, 2}, {1, 0}, {kNone, kNone}},
        IndexCase{"SuccessorsOnceEachInVertexOrder",
                  // s -> b twice; the last edge leaving s goes to b.
                  [] {
                    // Vertices follow first appearance: s=0, b=1, a=2, c=3. s's successors come
                    // out as {1,2} in vertex order although the first edge goes to a. edges_into b
                    // is 3 (s twice, a once), and edges_out_of s is 3.
                    return with_edges({node("s"), node("b"), node("a"), node("c")},
                                      {{"s", "a"}, {"s", "b"}, {"a", "b"}, {"b", "c"}, {"s", "b"}});
                  },
                  {0, 1, 2, 3}, {{1, 2}, {3}, {1}, {}}, {0, 3, 1, 1}, {3, 1, 1, 0}, {1, 3, 1, kNone}}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.label); });
// clang-format on

// Far more nodes than the few ids they bear: the vertex arrays, sized for a
// vertex per node, are cut to the three there are.
TEST(GraphIndex, ManyNodesOnFewIds) {
  PipelineIR ir = PipelineIR::create("test");
  const KeptText ids[] = {"node_a", "node_b", "node_c"};
  // Ids cycle a, b, c, so chaining gives the edges a->b, b->c and c->a over and over: 29,999 edges
  // on three vertices. The first node_a has no edge into it, so vertex 0 counts 9,999 incoming
  // edges and the other two count 10,000.
  for (std::size_t i = 0; i < 30'000; ++i) ir.nodes.push_back(node(ids[i % 3]));
  chain_edges(ir);
  const GraphIndex index(ir);
  ASSERT_EQ(index.vertex_count(), 3u);
  for (Vertex v = 0; v < 3; ++v) {
    const auto successors = index.successors(v);
    EXPECT_EQ(std::vector<Vertex>(successors.begin(), successors.end()), std::vector<Vertex>{(v + 1) % 3});
    EXPECT_EQ(index.edges_into(v), v == 0 ? 9'999u : 10'000u);
  }
  // Node 29,999 bears ids[29,999 % 3] = node_c, which first appeared third and so is vertex 2.
  EXPECT_EQ(index.vertex_of_node(29'999), 2u);
}

// The stack lives in the four ints of room and never grows past them; truncate keeps only the
// first n items.
TEST(FixedStack, PushesPopsAndKeepsAPrefix) {
  std::vector<int> room(4);
  FixedStack<int> stack(room);
  EXPECT_TRUE(stack.empty());
  for (int i = 1; i <= 4; ++i) stack.push(i * 10);
  EXPECT_EQ(stack.size(), 4u);
  EXPECT_EQ(stack.back(), 40);
  stack.pop();
  stack.back() += 5;
  EXPECT_EQ(std::vector<int>(stack.items().begin(), stack.items().end()), (std::vector<int>{10, 20, 35}));
  stack.truncate(1);
  EXPECT_EQ(stack[0], 10);
  EXPECT_EQ(stack.size(), 1u);
  stack.clear();
  EXPECT_TRUE(stack.empty());
}

// The arrays of one carve, whatever block holds them.
struct Carved {
  std::span<std::uint8_t> flags;
  std::span<std::size_t> offsets;
  std::span<Vertex> marks;
  FixedStack<std::uint32_t> stack;

  // Takes the three arrays in this order with their counts and fill values, then leaves room for n
  // stack items. The layout checks below rely on this order.
  void place(ArrayCutter& take, std::size_t n) {
    take(flags, n, 7);
    take(offsets, n + 1, 9);
    take(marks, n, kNone);
    take.room(stack, n);
  }
};

// kInline is the block's inline byte capacity; on_heap is whether n items should spill to the
// heap.
template <std::size_t kInline>
void expect_carved(std::size_t n, bool on_heap) {
  SCOPED_TRACE(testing::Message() << n << " items, " << kInline << " bytes inline");
  Carved c;
  ArrayBlock<kInline> block;
  block.carve([&](ArrayCutter& take) { c.place(take, n); });
  EXPECT_EQ(block.on_heap(), on_heap);
  ASSERT_EQ(c.flags.size(), n);
  ASSERT_EQ(c.offsets.size(), n + 1);
  ASSERT_EQ(c.marks.size(), n);
  EXPECT_TRUE(c.stack.empty());
  for (const std::uint8_t f : c.flags) EXPECT_EQ(f, 7);
  for (const std::size_t o : c.offsets) EXPECT_EQ(o, 9u);
  for (const Vertex v : c.marks) EXPECT_EQ(v, kNone);
  // The byte-sized flags come first, so the carve must round up before the wider arrays or they
  // would start misaligned.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.offsets.data()) % alignof(std::size_t), 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.marks.data()) % alignof(Vertex), 0u);
  // One after another, none overlapping: filling the stack leaves the rest.
  for (std::size_t i = 0; i < n; ++i) c.stack.push(0xabababab);
  for (const std::uint8_t f : c.flags) EXPECT_EQ(f, 7);
  for (const std::size_t o : c.offsets) EXPECT_EQ(o, 9u);
  for (const Vertex v : c.marks) EXPECT_EQ(v, kNone);
  // flags end before offsets begin, and offsets (n + 1 entries) end before marks begin.
  EXPECT_LE(c.flags.data() + n, reinterpret_cast<const std::uint8_t*>(c.offsets.data()));
  EXPECT_LE(reinterpret_cast<const std::uint8_t*>(c.offsets.data() + n + 1),
            reinterpret_cast<const std::uint8_t*>(c.marks.data()));
}

TEST(ArrayBlock, ArraysFitInlineOrTakeOneHeapBlock) {
  // For 1000 items the 1001 offsets alone need more than 1024 bytes where size_t is 8 bytes, so
  // that block moves to the heap.
  expect_carved<1024>(3, false);
  expect_carved<1024>(1000, true);
  // With no inline room, even three items take the heap.
  expect_carved<0>(3, true);
  expect_carved<0>(1000, true);
}

// A zero-length take leaves the span empty and does not force a heap block. An index of an empty
// graph carves in the same way.
TEST(ArrayBlock, NoArraysTakeNoMemory) {
  std::span<std::size_t> none;
  ArrayBlock<> block;
  block.carve([&](ArrayCutter& take) { take(none, 0, 1); });
  EXPECT_FALSE(block.on_heap());
  EXPECT_TRUE(none.empty());
  const GraphIndex index(PipelineIR::create("test"));
  EXPECT_EQ(index.vertex_count(), 0u);
}

// Writes one item past the first of two arrays.
template <class Block>
void overrun() {
  std::span<std::uint32_t> first;
  std::span<std::uint32_t> second;
  Block block;
  block.carve([&](ArrayCutter& take) {
    take(first, 4, 0);
    take(second, 4, 0);
  });
  // Index 4 is one past the end of first, in the gap before second. That gap is poisoned only when
  // kArrayRedZone is nonzero.
  first.data()[first.size()] = 1;
}

// Under AddressSanitizer an array is followed by a gap that may not be
// touched, so a walk that outruns its room is reported where it happens,
// inline (on the stack) or on the heap.
TEST(ArrayBlockDeathTest, RunningPastAnArrayIsReported) {
  // kArrayRedZone is zero when the build has no AddressSanitizer, and then no gap exists to hit.
  if (kArrayRedZone == 0) GTEST_SKIP() << "only under AddressSanitizer";
  EXPECT_DEATH(overrun<ArrayBlock<256>>(), "use-after-poison");
  EXPECT_DEATH(overrun<ArrayBlock<>>(), "use-after-poison");
}

}  // namespace
}  // namespace dadeduzevov
