/*
 * Tests the graph analyzer and the GraphIndex walks it uses. Fixed pipelines check the findings,
 * metrics and summary text, and a table of small shapes checks depth, fan-in, fan-out and fusion
 * candidates. Random graphs are checked against Reference, a direct recursive version of each walk
 * over get_downstream_nodes. Helpers build chains with chain_edges, which links each node to the
 * next by id, so repeated ids fold several positions into one node and can close cycles. The large
 * cases check that a depth walk given a step budget reports a lower bound marked incomplete, and
 * that the analyzer's summary then says the walk stopped.
 */
#include "core/analyzers/graph.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

TransformType source() { return transform::Source{"pubsub"}; }
TransformType pardo() { return transform::ParDo{"Fn", false, false, false}; }
TransformType gbk() { return transform::GroupByKey{}; }
TransformType flatten() { return transform::Flatten{}; }

// name defaults to empty; fusion results list these names, so tests that check fusion give each
// ParDo one.
TransformNode node(KeptText id, TransformType type, KeptText name = {}) {
  return make_node(id, std::move(type), name);
}

PipelineIR chained(std::vector<TransformNode> nodes) { return chained_graph(std::move(nodes)); }

// A Source followed by n - 1 Flatten nodes with distinct ids.
PipelineIR chain_from_source(std::size_t n) {
  PipelineIR ir = PipelineIR::create("test");
  ir.nodes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Only index 0 is a Source, so the chain has one walk start and its depth equals n, e.g. 5 for
    // n = 5.
    ir.nodes.push_back(node(ir.keep(fmt::format("node_{}", i)), i == 0 ? source() : flatten()));
  }
  chain_edges(ir);
  return ir;
}

// Runs the whole analyzer through the shared run helper, giving findings, metrics and summary in
// one result.
AnalysisResult analyze(PipelineIR ir) { return run(GraphAnalyzer(), std::move(ir)); }

// The walks exactly as first described: recursion over get_downstream_nodes
// with sets of ids. Only for small graphs.
struct Reference {
  // Held by reference, so a Reference must not outlive the pipeline it walks.
  const PipelineIR& ir;

  // Three-state depth-first search: a successor still on rec_stack closes a back edge, so a cycle,
  // while one visited but already off the stack was finished earlier and is skipped. Repeated node
  // ids share one entry in both sets, so they act as a single vertex.
  bool has_cycle_dfs(const std::string& id, std::unordered_set<std::string>& visited,
                     std::unordered_set<std::string>& rec_stack) const {
    visited.insert(id);
    rec_stack.insert(id);
    for (const TransformNode* next : ir.get_downstream_nodes(id)) {
      if (!visited.count(next->id)) {
        if (has_cycle_dfs(next->id, visited, rec_stack)) return true;
      } else if (rec_stack.count(next->id)) {
        return true;
      }
    }
    // Erasing id only after all successors return keeps rec_stack equal to the current path.
    rec_stack.erase(id);
    return false;
  }

  bool has_cycle() const {
    std::unordered_set<std::string> visited, rec_stack;
    // Starts from every node, not just Sources, so a cycle no Source reaches is still found;
    // visited is shared so no node is expanded twice.
    for (const TransformNode& n : ir.nodes) {
      if (visited.count(n.id)) continue;
      if (has_cycle_dfs(n.id, visited, rec_stack)) return true;
    }
    return false;
  }

  // visited is shared across one Source's whole walk, so a node reached again by a second path
  // counts 1, not its real depth. The result is the longest path in walk order, not over all
  // paths, which DepthFollowsSuccessorOrder relies on.
  std::size_t depth_with_visited(const std::string& id, std::unordered_set<std::string>& visited) const {
    // A revisited node, including one on a cycle, ends the path and counts only itself, which
    // keeps the recursion finite.
    if (visited.count(id)) return 1;
    visited.insert(id);
    const auto next = ir.get_downstream_nodes(id);
    if (next.empty()) return 1;
    std::size_t best = 0;
    for (const TransformNode* n : next) best = std::max(best, depth_with_visited(n->id, visited));
    return 1 + best;
  }

  std::size_t depth() const {
    const auto sources = ir.get_source_nodes();
    // With no Source to start from, depth is the node count, e.g. 3 for the chain pardo, gbk, gbk.
    if (sources.empty()) return ir.nodes.size();
    std::size_t best = 0;
    for (const TransformNode* s : sources) {
      // A fresh visited set per Source, so each Source's walk may cover nodes an earlier walk
      // already reached.
      std::unordered_set<std::string> visited;
      best = std::max(best, depth_with_visited(s->id, visited));
    }
    return best;
  }

  std::size_t fan(bool in) const {
    // No nodes or no edges gives 0 even when nodes exist, as in NodesWithoutEdges.
    if (ir.nodes.empty() || ir.edges.empty()) return 0;
    std::size_t best = 0;
    for (const TransformNode& n : ir.nodes) {
      // Counts edges whose end equals this node's id. An edge naming an id that no node has is
      // never counted, and a repeated id is counted again with the same result.
      const auto count = std::count_if(ir.edges.begin(), ir.edges.end(),
                                       [&](const Edge& e) { return (in ? e.to : e.from) == n.id; });
      best = std::max(best, static_cast<std::size_t>(count));
    }
    return best;
  }

  // A ParDo is a candidate when it has a ParDo successor and exactly one outgoing edge. Its name,
  // not its id, is recorded once per node entry, so repeated ids can add several names.
  std::vector<std::string> fusion() const {
    std::vector<std::string> names;
    if (ir.nodes.empty() || ir.edges.empty()) return names;
    for (const TransformNode& n : ir.nodes) {
      if (!std::holds_alternative<transform::ParDo>(n.node_type)) continue;
      for (const TransformNode* next : ir.get_downstream_nodes(n.id)) {
        if (!std::holds_alternative<transform::ParDo>(next->node_type)) continue;
        // Counts every edge out of this id, duplicates included, so a ParDo linked twice to the
        // same successor has 2 and is dropped.
        const auto out =
            std::count_if(ir.edges.begin(), ir.edges.end(), [&](const Edge& e) { return e.from == n.id; });
        if (out == 1) names.push_back(n.name);
        // Only the first ParDo successor decides; any non-ParDo successors before it were skipped
        // by continue.
        break;
      }
    }
    return names;
  }
};

TEST(GraphAnalyzer, Identity) {
  const GraphAnalyzer a;
  EXPECT_EQ(a.name(), "GraphAnalyzer");
  EXPECT_EQ(a.version(), "0.1.0");
  EXPECT_EQ(a.priority(), 1u);
}

// An empty pipeline still yields all six metrics, each 0, no findings and confidence 0.9.
TEST(GraphAnalyzer, EmptyGraph) {
  const AnalysisResult r = analyze(PipelineIR::create("test"));
  EXPECT_EQ(r.analyzer_name, "GraphAnalyzer");
  EXPECT_EQ(r.version, "0.1.0");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.metrics.size(), 6u);
  for (const char* name :
       {"pipeline_depth", "max_fan_in", "max_fan_out", "complexity_score", "node_count", "edge_count"}) {
    EXPECT_EQ(metric(r, name), 0.0) << name;
  }
  EXPECT_EQ(r.summary, "Pipeline has 0 nodes, 0 edges, complexity score 0.0, depth 0");
  EXPECT_FLOAT_EQ(r.confidence, 0.9f);
}

// One Source and four Flattens: depth counts the nodes, 5, and each node has at most one edge in
// and one out.
TEST(GraphAnalyzer, ChainOfFiveFromSource) {
  const AnalysisResult r = analyze(chain_from_source(5));
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(metric(r, "pipeline_depth"), 5.0);
  EXPECT_EQ(metric(r, "max_fan_in"), 1.0);
  EXPECT_EQ(metric(r, "max_fan_out"), 1.0);
  EXPECT_EQ(metric(r, "node_count"), 5.0);
  EXPECT_EQ(metric(r, "edge_count"), 4.0);
  EXPECT_DOUBLE_EQ(metric(r, "complexity_score").value_or(-1.0), 17.5 / 6.0 * 100.0);
  EXPECT_EQ(r.summary, "Pipeline has 5 nodes, 4 edges, complexity score 291.7, depth 5");
}

// The depth finding fires only above 20: a 20-node chain gives none, and 21 gives exactly one,
// with the depth in its title.
TEST(GraphAnalyzer, DepthThresholdLiesAbove20) {
  const AnalysisResult at20 = analyze(chain_from_source(20));
  EXPECT_EQ(metric(at20, "pipeline_depth"), 20.0);
  EXPECT_TRUE(at20.findings.empty());

  const AnalysisResult at21 = analyze(chain_from_source(21));
  ASSERT_EQ(finding_ids(at21), std::vector<std::string>{"GRAPH_DEPTH_HIGH"});
  const Finding& f = at21.findings[0];
  EXPECT_EQ(f.severity, RiskSeverity::Medium);
  EXPECT_EQ(f.finding_type, FindingType::PerformanceRisk);
  EXPECT_EQ(f.title, "Pipeline depth is very high (21)");
  EXPECT_EQ(f.description,
            "Deep pipelines have more stages and higher latency. Consider breaking into multiple jobs.");
  EXPECT_EQ(f.recommendation,
            "Consider splitting this pipeline into multiple independent jobs for better parallelism.");
  ASSERT_TRUE(f.estimated_impact.has_value());
  EXPECT_EQ(f.estimated_impact->latency_multiplier, 1.5);
  EXPECT_FALSE(f.estimated_impact->cost_delta_monthly.has_value());
  EXPECT_FALSE(f.estimated_impact->affected_records_percent.has_value());
  EXPECT_FLOAT_EQ(f.confidence, 0.75f);
  EXPECT_TRUE(f.affected_nodes.empty());
}

TEST(GraphAnalyzer, RepeatedIdsMakeASelfLoop) {
  // node_g twice in a row: the edge node_g -> node_g is a cycle.
  const AnalysisResult r = analyze(chained({node("node_read", source()), node("node_g", gbk()),
                                            node("node_g", gbk()), node("node_sink", flatten())}));
  // The cycle is the only finding: depth 3 stays below the depth threshold and there are no ParDos
  // to fuse.
  ASSERT_EQ(finding_ids(r), std::vector<std::string>{"GRAPH_CYCLE"});
  const Finding& f = r.findings[0];
  EXPECT_EQ(f.severity, RiskSeverity::Critical);
  EXPECT_EQ(f.finding_type, FindingType::ConfigurationIssue);
  EXPECT_EQ(f.title, "Pipeline DAG contains cycles");
  EXPECT_EQ(f.description,
            "Beam pipelines must be directed acyclic graphs (DAGs). A cycle was detected in the "
            "pipeline topology.");
  EXPECT_EQ(f.recommendation, "Review pipeline construction and remove circular dependencies.");
  EXPECT_FALSE(f.estimated_impact.has_value());
  EXPECT_FLOAT_EQ(f.confidence, 0.95f);
  EXPECT_TRUE(f.affected_nodes.empty());
  // read -> g; g meets itself visited (1) and sink (1): 1 + (1 + 1).
  EXPECT_EQ(metric(r, "pipeline_depth"), 3.0);
  // node_g has edges in from node_read and from itself, and out to itself and node_sink; both
  // node_g entries share these counts.
  EXPECT_EQ(metric(r, "max_fan_in"), 2.0);
  EXPECT_EQ(metric(r, "max_fan_out"), 2.0);
}

TEST(GraphAnalyzer, FusionCandidatesAreNamesOfParDoBeforeParDo) {
  const AnalysisResult r = analyze(chained(
      {node("node_a", pardo(), "ParDo_A("), node("node_b", pardo(), "ParDo_B("),
       node("node_c", pardo(), "ParDo_C("), node("node_g", gbk()), node("node_d", pardo(), "ParDo_D(")}));
  ASSERT_EQ(finding_ids(r), std::vector<std::string>{"GRAPH_FUSION_OPPORTUNITY"});
  const Finding& f = r.findings[0];
  EXPECT_EQ(f.severity, RiskSeverity::Low);
  EXPECT_EQ(f.finding_type, FindingType::PerformanceRisk);
  // Two of the four ParDos qualify, so the title counts 2.
  EXPECT_EQ(f.title, "Found 2 fusion opportunities");
  EXPECT_EQ(f.description,
            "Multiple ParDo operations can potentially be fused into a single transform for better "
            "performance.");
  EXPECT_EQ(f.recommendation, "Consider combining light-weight ParDo operations to reduce overhead.");
  ASSERT_TRUE(f.estimated_impact.has_value());
  EXPECT_EQ(f.estimated_impact->latency_multiplier, 0.85);
  EXPECT_FLOAT_EQ(f.confidence, 0.7f);
  // C is followed by a GroupByKey, D by nothing.
  EXPECT_EQ(f.affected_nodes, (std::vector<std::string>{"ParDo_A(", "ParDo_B("}));
}

// One row of the shape table: a graph builder and the expected depth, fan-in, fan-out and fusion
// names. label becomes the test name.
struct ShapeCase {
  const char* label;
  std::function<PipelineIR()> build;
  std::size_t depth;
  std::size_t fan_in;
  std::size_t fan_out;
  std::vector<std::string> fusion;
};

class GraphShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(GraphShapes, Measures) {
  const ShapeCase& c = GetParam();
  const PipelineIR ir = c.build();
  // One index is built per graph and shared by all four measures.
  const GraphIndex index(ir);
  // Without a budget the walk must finish, so complete is expected true.
  EXPECT_EQ(calculate_depth(index), (Depth{c.depth, true}));
  EXPECT_EQ(calculate_max_fan_in(index), c.fan_in);
  EXPECT_EQ(calculate_max_fan_out(index), c.fan_out);
  EXPECT_EQ(GraphAnalyzer::find_fusion_candidates(ir, index), c.fusion);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphShapes,
    ::testing::Values(
        ShapeCase{"NoSourceDepthIsNodeCount",
                  [] { return chained({node("node_a", pardo()), node("node_b", gbk()), node("node_c", gbk())}); },
                  3, 1, 1, {}},
        ShapeCase{"NodesWithoutEdges",
                  [] {
                    // chained adds the edge node_a -> node_b; clearing it leaves two ParDos and no
                    // Source, so depth falls back to the count 2 and both fans are 0.
                    PipelineIR ir = chained({node("node_a", pardo()), node("node_b", pardo())});
                    ir.edges.clear();
                    return ir;
                  },
                  2, 0, 0, {}},
        ShapeCase{"ParDoBeforeOtherTypeIsNoCandidate",
                  [] { return chained({node("node_a", pardo()), node("node_g", gbk())}); }, 2, 1, 1, {}},
        ShapeCase{"ParDoWithTwoOutgoingEdgesIsNoCandidate",
                  // node_p leads to node_q twice, so its edge count is 2.
                  [] {
                    // Edges p->q, q->p, p->q: p has two out edges, so neither P nor P2 qualifies.
                    // Each q entry has one out edge to a ParDo, giving Q and Q2. There is no
                    // Source, so depth is the count 4, and q's two in edges give fan-in 2.
                    return chained({node("node_p", pardo(), "P"), node("node_q", pardo(), "Q"),
                                    node("node_p", pardo(), "P2"), node("node_q", pardo(), "Q2")});
                  },
                  4, 2, 2, {"Q", "Q2"}},
        ShapeCase{"DepthFollowsSuccessorOrder",
                  // s -> b, s -> a, a -> b, b -> c: b is walked (and visited) before a,
                  // so the longer path s, a, b, c is never walked: depth 3, not 4.
                  [] {
                    PipelineIR ir = PipelineIR::create("test");
                    ir.nodes = {node("s", source()), node("b", flatten()), node("a", flatten()),
                                node("c", flatten())};
                    // b gets fan-in 2 (from s and a) and s fan-out 2.
                    ir.edges = {{"s", "b"}, {"s", "a"}, {"a", "b"}, {"b", "c"}};
                    return ir;
                  },
                  3, 2, 2, {}},
        ShapeCase{"EdgesToUnknownIdsCountOnlyWhereIdsExist",
                  [] {
                    PipelineIR ir = PipelineIR::create("test");
                    ir.nodes = {node("a", pardo()), node("b", pardo())};
                    // Both nodes are ParDos with no Source, so depth is the count 2. b's two edges
                    // from ghost give fan-in 2, and a has one edge out. ghost has no node, so its
                    // own edges out count for no one.
                    ir.edges = {{"a", "ghost"}, {"ghost", "b"}, {"ghost", "b"}};
                    return ir;
                  },
                  2, 2, 1, {}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.label); });
// clang-format on

// Random graphs, both chained over repeating ids (what the Beam parser
// builds) and with arbitrary edges, some naming no node.
PipelineIR random_graph(std::mt19937& rng, std::size_t max_nodes) {
  // Inclusive on both ends: pick(1) returns 0 or 1.
  const auto pick = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound)(rng);
  };
  // n may be 0, giving an empty graph.
  const std::size_t n = pick(max_nodes);
  // Between 1 and n + 1 distinct ids. Small alphabets force many repeated ids, and so cycles when
  // chained.
  const std::size_t alphabet = 1 + pick(n);
  PipelineIR ir = PipelineIR::create("random");
  for (std::size_t i = 0; i < n; ++i) {
    // kind 0-2 gives a Source, 3-5 a ParDo and 6-9 a Flatten.
    const std::size_t kind = pick(9);
    TransformType type = kind < 3 ? source() : kind < 6 ? pardo() : flatten();
    // Names are distinct per position, so fusion results from repeated ids can still be told
    // apart.
    ir.nodes.push_back(node(ir.keep(fmt::format("n{}", pick(alphabet - 1))), std::move(type),
                            ir.keep(fmt::format("name{}", i))));
  }
  // Half the graphs are chained; the rest get random edges.
  if (pick(1) == 0) {
    chain_edges(ir);
  } else if (n > 0) {
    // Between 0 and 2n + 2 edges, so some graphs have nodes but no edges.
    const std::size_t edges = pick(2 * n + 2);
    for (std::size_t i = 0; i < edges; ++i) {
      // pick(n) == n has chance 1 / (n + 1) and gives an endpoint that names no node. Otherwise it
      // gives an existing node's id, so duplicate edges and self loops occur.
      const auto id = [&] { return pick(n) == n ? KeptText("ghost") : ir.nodes[pick(n - 1)].id; };
      ir.edges.push_back({id(), id()});
    }
  }
  return ir;
}

// Parameter for the random tests: the bound on graph size and the number of graphs drawn.
struct RandomRounds {
  std::size_t max_nodes;
  int rounds;
};

// Gives gtest a readable parameter description instead of the object's raw bytes.
void PrintTo(const RandomRounds& r, std::ostream* os) { *os << "up to " << r.max_nodes << " nodes"; }

class GraphWalksRandom : public ::testing::TestWithParam<RandomRounds> {};

// Small graphs reach every corner of the walks; larger ones the index's
// look-ahead, which works some nodes ahead of the one it inserts.
TEST_P(GraphWalksRandom, AgreeWithRecursiveWalks) {
  // A fixed seed draws the same graphs on every run, so a failing round can be reproduced by its
  // number.
  std::mt19937 rng(20240601);
  for (int round = 0; round < GetParam().rounds; ++round) {
    const PipelineIR ir = random_graph(rng, GetParam().max_nodes);
    const Reference ref{ir};
    const GraphIndex index(ir);
    // Each measure must match Reference exactly, including the order-dependent depth and the order
    // of fusion names.
    ASSERT_EQ(has_cycle(index), ref.has_cycle()) << "round " << round;
    ASSERT_EQ(calculate_depth(index), (Depth{ref.depth(), true})) << "round " << round;
    ASSERT_EQ(calculate_max_fan_in(index), ref.fan(true)) << "round " << round;
    ASSERT_EQ(calculate_max_fan_out(index), ref.fan(false)) << "round " << round;
    ASSERT_EQ(GraphAnalyzer::find_fusion_candidates(ir, index), ref.fusion()) << "round " << round;
  }
}

// Cut short, the depth walks give a lower bound that grows with the budget
// and is exact, and marked so, once the budget suffices.
TEST_P(GraphWalksRandom, StoppedWalksGiveALowerBound) {
  std::mt19937 rng(20240602);
  // Only a tenth of the rounds, since each round reruns the walk once per budget value.
  for (int round = 0; round < GetParam().rounds / 10; ++round) {
    const PipelineIR ir = random_graph(rng, GetParam().max_nodes);
    const std::size_t exact = Reference{ir}.depth();
    const GraphIndex index(ir);
    Depth last{0, false};
    std::size_t budget = 0;
    // The budget grows by one until the walk reports complete. Each partial value must not exceed
    // the exact depth and must never fall as the budget grows.
    for (; !last.complete; ++budget) {
      const Depth d = calculate_depth(index, budget);
      ASSERT_LE(d.value, exact) << "round " << round << ", budget " << budget;
      ASSERT_GE(d.value, last.value) << "round " << round << ", budget " << budget;
      last = d;
    }
    ASSERT_EQ(last.value, exact) << "round " << round;
    // At the smallest budget that suffices, and one past it.
    ASSERT_EQ(calculate_depth(index, budget), (Depth{exact, true})) << "round " << round;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, GraphWalksRandom,
                         ::testing::Values(RandomRounds{14, 10000}, RandomRounds{150, 300}));
// clang-format on

TEST(GraphWalks, MillionNodeChain) {
  // A chain of a million nodes reports its full depth, and 1,000,000 > 20 gives the depth finding.
  const AnalysisResult r = analyze(chain_from_source(1'000'000));
  EXPECT_EQ(metric(r, "pipeline_depth"), 1'000'000.0);
  EXPECT_EQ(finding_ids(r), std::vector<std::string>{"GRAPH_DEPTH_HIGH"});
}

TEST(GraphWalks, MillionNodesThroughSharedIdsWithManySources) {
  // P_i G W C S_i K, repeated: every S_i walks the whole graph, which the
  // shared ids close into one cycle. From S_i: K, P_1, G, W, C, then each
  // other S_j meets K visited (2): C = 3, W = 4, G = 5, P_1 = 6, K = 7, S_i = 8.
  PipelineIR ir = PipelineIR::create("test");
  // 166,666 rounds of 6 nodes.
  const std::size_t rounds = 1'000'000 / 6;
  ir.nodes.reserve(rounds * 6);
  for (std::size_t i = 0; i < rounds; ++i) {
    ir.nodes.push_back(node(ir.keep(fmt::format("node_p{}", i)), pardo()));
    ir.nodes.push_back(node("node_g", gbk()));
    ir.nodes.push_back(node("node_w", flatten()));
    ir.nodes.push_back(node("node_c", flatten()));
    ir.nodes.push_back(node(ir.keep(fmt::format("node_s{}", i)), source()));
    ir.nodes.push_back(node("node_k", flatten()));
  }
  chain_edges(ir);
  const AnalysisResult r = analyze(std::move(ir));
  EXPECT_EQ(metric(r, "pipeline_depth"), 8.0);
  EXPECT_EQ(finding_ids(r), std::vector<std::string>{"GRAPH_CYCLE"});
}

// Sources with distinct ids, each with two successors, all inside one large
// cycle: s_i G s_i F, repeated. Every Source's walk covers the whole graph, so
// exact walks cost the square of the size.
// Appends `blocks` of them to `ir`, chained on from its last node.
void add_entangled_sources(PipelineIR& ir, std::size_t blocks) {
  // Each block adds 4 nodes.
  ir.nodes.reserve(ir.nodes.size() + blocks * 4);
  for (std::size_t i = 0; i < blocks; ++i) {
    const KeptText s = ir.keep(fmt::format("node_s{}", i));
    // s appears twice per block, so after chaining it has edges to node_g and node_f, and node_g
    // has one back to it, closing a cycle.
    ir.nodes.push_back(node(s, source()));
    ir.nodes.push_back(node("node_g", gbk()));
    ir.nodes.push_back(node(s, source()));
    ir.nodes.push_back(node("node_f", flatten()));
  }
}

PipelineIR entangled_sources(std::size_t blocks) {
  PipelineIR ir = PipelineIR::create("test");
  add_entangled_sources(ir, blocks);
  // 4 * blocks nodes joined by 4 * blocks - 1 edges, starting at node_s0.
  chain_edges(ir);
  return ir;
}

TEST(GraphWalks, DepthWalksStopAtTheirBudget) {
  const PipelineIR ir = entangled_sources(50);
  const GraphIndex index(ir);
  // Without a budget the walk finishes with depth 6.
  EXPECT_EQ(calculate_depth(index), (Depth{6, true}));
  // Every Source has two successors, so before any step each is worth itself.
  EXPECT_EQ(calculate_depth(index, 0), (Depth{1, false}));
  // The first walk, from s0, finishes within 100 steps and gives its depth.
  EXPECT_EQ(calculate_depth(index, 100), (Depth{6, false}));
}

TEST(GraphWalks, EntangledGraphGivesItsResultWithTheDepthFoundWithinTheBudget) {
  // Every Source's walk is 6 deep at any size; each covers the whole graph.
  for (const std::size_t blocks : {3, 10, 60}) {
    ASSERT_EQ(Reference{entangled_sources(blocks)}.depth(), 6u) << blocks;
  }
  // 160,000 nodes. As the summary below shows, the analyzer's depth walk stops at its budget here,
  // yet reports 6, the depth it had found.
  const std::size_t blocks = 40'000;
  const AnalysisResult r = analyze(entangled_sources(blocks));
  EXPECT_EQ(finding_ids(r), std::vector<std::string>{"GRAPH_CYCLE"});
  // node_g and node_f each have an edge in from every Source, and node_g
  // one out to every Source.
  EXPECT_EQ(metric(r, "node_count"), 4.0 * blocks);
  EXPECT_EQ(metric(r, "edge_count"), 4.0 * blocks - 1);
  EXPECT_EQ(metric(r, "max_fan_in"), 1.0 * blocks);
  EXPECT_EQ(metric(r, "max_fan_out"), 1.0 * blocks);
  EXPECT_EQ(metric(r, "pipeline_depth"), 6.0);
  // Compared against the analyzer's own formula rather than a literal; the summary prints it
  // rounded to 225.0.
  EXPECT_DOUBLE_EQ(metric(r, "complexity_score").value_or(-1.0),
                   GraphAnalyzer::complexity_score(4 * blocks, 4 * blocks - 1, 6, blocks, blocks));
  EXPECT_EQ(
      r.summary,
      "Pipeline has 160000 nodes, 159999 edges, complexity score 225.0, depth 6 (depth walk stopped at its "
      "budget; the true depth may be larger)");
  // Confidence stays 0.9 even when the depth walk stopped early.
  EXPECT_FLOAT_EQ(r.confidence, 0.9f);
}

// A chain of `length` from a Source, leading into the entangled part.
PipelineIR chain_into_entangled(std::size_t length, std::size_t blocks) {
  PipelineIR ir = PipelineIR::create("test");
  for (std::size_t i = 0; i < length; ++i) {
    // node_c0 is the only Source in the chain part and the rest are Flattens, so each chain node
    // has one successor.
    ir.nodes.push_back(node(ir.keep(fmt::format("node_c{}", i)), i == 0 ? source() : flatten()));
  }
  add_entangled_sources(ir, blocks);
  chain_edges(ir);
  return ir;
}

TEST(GraphWalks, ARunCountsBeforeAnyWalkStep) {
  // node_c0's run is the chain, ending at the first entangled Source.
  const PipelineIR ir = chain_into_entangled(30, 3);
  const GraphIndex index(ir);
  const std::size_t exact = Reference{ir}.depth();
  // The entangled part adds depth beyond the 30 chain nodes and its first Source.
  EXPECT_GT(exact, 31u);
  EXPECT_EQ(calculate_depth(index), (Depth{exact, true}));
  // Budget 0 still gives 31, the 30 chain nodes plus the first entangled Source, counted as a run
  // before any walk step.
  EXPECT_EQ(calculate_depth(index, 0), (Depth{31, false}));
}

TEST(GraphWalks, TheDepthFoundWithinTheBudgetRaisesTheDepthFinding) {
  // With 40,000 blocks the walk stops at its budget, but the depth it found is above 31 and so
  // above 20, so the depth finding follows the cycle finding.
  const AnalysisResult r = analyze(chain_into_entangled(30, 40'000));
  const double depth = metric(r, "pipeline_depth").value_or(-1.0);
  EXPECT_GT(depth, 31.0);
  EXPECT_EQ(finding_ids(r), (std::vector<std::string>{"GRAPH_CYCLE", "GRAPH_DEPTH_HIGH"}));
  // The title and the summary print the same partial depth.
  EXPECT_EQ(r.findings[1].title, fmt::format("Pipeline depth is very high ({})", depth));
  EXPECT_TRUE(r.summary.ends_with(
      fmt::format(", depth {} (depth walk stopped at its budget; the true depth may be larger)", depth)))
      << r.summary;
}

}  // namespace
}  // namespace dadeduzevov
