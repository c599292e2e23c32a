/*
 * Tests how NodeKind reads a TransformType and what GraphFacts counts in one pass over the nodes,
 * including whether a graph counts as streaming. It also checks that graph_facts, graph_index and
 * custom_node_index work out their answer once per AnalysisContext, keep it when the context
 * moves, and drop it on reset_cache. CustomNodeIndex is checked against the linear scans
 * custom_nodes and first_custom_node. A seeded random test runs every analyzer from
 * create_analyzers on one shared context and on fresh copies, and needs the same JSON from both.
 */
#include "core/analyzer/graph_facts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/json.h"
#include "core/analyzers/registry.h"
#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// One row gives the expected answer of each NodeKind query for a single transform type.
struct KindCase {
  const char* name;
  TransformType type;
  bool pardo, windowing, shuffle, stateful, side_inputs, side_outputs;
};

TEST(NodeKind, ReadsTypeAndParDoFlags) {
  // Only ParDo rows ever set the stateful, side-input or side-output flags, and the options braces
  // list them in that order, so {true, true, true} sets all three. GroupByKey, CoGroupByKey and
  // CombinePerKey are all counted as shuffles.
  const KindCase cases[] = {
      {"source", source(), false, false, false, false, false, false},
      {"plain pardo", pardo("Fn"), true, false, false, false, false, false},
      {"stateful pardo", pardo("Fn", {.stateful = true}), true, false, false, true, false, false},
      {"side inputs", pardo("Fn", {.side_inputs = true}), true, false, false, false, true, false},
      {"side outputs", pardo("Fn", {.side_outputs = true}), true, false, false, false, false, true},
      {"all flags", pardo("Fn", {true, true, true}), true, false, false, true, true, true},
      {"group by key", gbk(), false, false, true, false, false, false},
      {"co-group by key", cogbk(), false, false, true, false, false, false},
      {"combine per key", cpk(), false, false, true, false, false, false},
      {"flatten", flatten(), false, false, false, false, false, false},
      {"windowing", windowing(), false, true, false, false, false, false},
      {"sink", sink(), false, false, false, false, false, false},
  };
  for (const KindCase& c : cases) {
    // Labels any failure with the case name, since every case runs inside one test.
    SCOPED_TRACE(c.name);
    const NodeKind kind(c.type);
    EXPECT_EQ(kind.is<transform::ParDo>(), c.pardo);
    EXPECT_EQ(kind.is<transform::Windowing>(), c.windowing);
    EXPECT_EQ(kind.is_shuffle(), c.shuffle);
    EXPECT_EQ(kind.is_stateful(), c.stateful);
    EXPECT_EQ(kind.has_side_inputs(), c.side_inputs);
    EXPECT_EQ(kind.has_side_outputs(), c.side_outputs);
  }
}

TEST(GraphFacts, CountsEveryKindInOnePass) {
  // The expected counts follow from this list: 4 shuffles come from two gbk, one cpk and one cogbk
  // at positions 2 to 5; 2 stateful ParDos are A and B; only B has side inputs and side outputs;
  // the "pubsub_topic" source makes the graph streaming.
  const PipelineIR ir = graph_of({source("pubsub_topic"), pardo("A", {.stateful = true}), gbk(), gbk(), cpk(),
                                  cogbk(), windowing(), pardo("B", {true, true, true}), sink()});
  const GraphFacts facts(ir);
  EXPECT_EQ(facts.node_count(), 9u);
  const NodeCounts& c = facts.counts();
  EXPECT_EQ(c.shuffles, 4u);
  EXPECT_EQ(c.group_by_keys, 2u);
  EXPECT_EQ(c.combine_per_keys, 1u);
  EXPECT_EQ(c.windowings, 1u);
  EXPECT_EQ(c.stateful_pardos, 2u);
  EXPECT_EQ(c.side_input_pardos, 1u);
  EXPECT_EQ(c.side_output_pardos, 1u);
  EXPECT_TRUE(facts.streaming());
  // positions takes a NodeKind member as its predicate and returns node indices in graph order.
  // select returns pointers into ir's nodes, so ir has to outlive them.
  EXPECT_EQ(facts.positions(&NodeKind::is_shuffle), (std::vector<std::size_t>{2, 3, 4, 5}));
  EXPECT_EQ(ids_of(facts.select(ir, &NodeKind::is<transform::GroupByKey>)),
            (std::vector<std::string>{"node_2", "node_3"}));
  EXPECT_EQ(facts.select(ir, &NodeKind::is<transform::Sink>),
            (std::vector<const TransformNode*>{&ir.nodes[8]}));
}

// Matching is exact: "pubsub" and "kafka_topic" count as streaming, but "PUBSUB" and "Kafka" do
// not. A graph with no nodes is never streaming.
TEST(GraphFacts, StreamingSourceTypesAreCaseSensitive) {
  const struct {
    KeptText type;
    bool streaming;
  } cases[] = {
      {"pubsub", true}, {"kafka_topic", true}, {"PUBSUB", false}, {"Kafka", false}, {"text_file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(GraphFacts(graph_of({source(c.type), sink()})).streaming(), c.streaming);
  }
  EXPECT_FALSE(GraphFacts(PipelineIR{}).streaming());
}

// A second call on the same context must return the same object, while a different context gets
// its own facts, worked out from its own graph.
TEST(GraphFacts, WorkedOutOncePerContext) {
  const AnalysisContext context{graph_of({source(), gbk(), sink()}), std::nullopt};
  const GraphFacts& facts = graph_facts(context);
  const GraphIndex& index = graph_index(context);
  EXPECT_EQ(&graph_facts(context), &facts);
  EXPECT_EQ(&graph_index(context), &index);
  const CustomNodeIndex& custom = custom_node_index(context);
  EXPECT_EQ(&custom_node_index(context), &custom);
  EXPECT_EQ(index.node_count(), 3u);
  const AnalysisContext other{graph_of({source()}), std::nullopt};
  EXPECT_NE(&graph_facts(other), &facts);
  EXPECT_EQ(graph_facts(other).node_count(), 1u);
}

// The facts go with the graph when a context moves (the index of Custom nodes
// points at its nodes, which move with it); a reset drops them, and they are
// worked out again from the graph as it then is.
TEST(GraphFacts, MoveWithTheContextAndResetDropsThem) {
  // The Custom node sits at index 1, so the custom index stores a pointer into this context's
  // nodes, which the move must carry along.
  AnalysisContext context{graph_of({source(), transform::Custom{"spark_join"}, sink()}), std::nullopt};
  const GraphFacts* facts = &graph_facts(context);
  ASSERT_EQ(custom_node_index(context).first("spark_join"), &context.pipeline.nodes[1]);
  // After the move the facts keep their address, and lookups in the custom index point at the
  // nodes now held by moved.
  const AnalysisContext moved = std::move(context);
  EXPECT_EQ(&graph_facts(moved), facts);
  EXPECT_EQ(custom_node_index(moved).first("spark_join"), &moved.pipeline.nodes[1]);

  AnalysisContext reused{graph_of({source()}), std::nullopt};
  EXPECT_EQ(graph_facts(reused).node_count(), 1u);
  // The cache is cleared before the pipeline is swapped, so the next calls read the two-node graph
  // and not the one-node counts.
  reused.reset_cache();
  reused.pipeline = graph_of({source(), sink()});
  EXPECT_EQ(graph_facts(reused).node_count(), 2u);
  EXPECT_EQ(graph_index(reused).node_count(), 2u);
}

TEST(CustomNodeIndex, AnswersAsAPassOverEveryNodeWould) {
  const auto custom = [](KeptText type) -> TransformType { return transform::Custom{type}; };
  // The list mixes repeated types, a case variant, an empty type and a prefix ("spark_joi" in the
  // cases), because lookups must match the whole type exactly.
  const PipelineIR ir =
      graph_of({custom("spark_join"), source(), custom("spark_cache_usage"), custom("spark_join"), custom(""),
                custom("Spark_Join"), custom("spark_join")});
  const CustomNodeIndex index(ir);
  const struct {
    const char* type;
    std::vector<std::size_t> positions;
  } cases[] = {{"spark_join", {0, 3, 6}}, {"spark_cache_usage", {2}}, {"", {4}},
               {"Spark_Join", {5}},       {"spark_joi", {}},          {"text_file", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<const TransformNode*> expected;
    for (const std::size_t i : c.positions) expected.push_back(&ir.nodes[i]);
    EXPECT_EQ(index.nodes(c.type), expected);
    EXPECT_EQ(index.first(c.type), expected.empty() ? nullptr : expected.front());
    // custom_nodes and first_custom_node scan every node, so the index has to agree with them case
    // by case.
    EXPECT_EQ(index.nodes(c.type), custom_nodes(ir, c.type));
    EXPECT_EQ(index.first(c.type), first_custom_node(ir, c.type));
  }
  EXPECT_EQ(CustomNodeIndex(PipelineIR{}).first("spark_join"), nullptr);
}

// Random graphs with repeated ids: the analyzers that share one context give
// exactly the results each gives on a context of its own.
TEST(GraphFacts, SharedContextGivesTheSameResultsAsFreshOnes) {
  // A fixed seed makes every round repeat exactly. pick(n) returns a value from 0 to n-1, so a
  // round can have 0 to 39 nodes, and an empty graph is possible.
  std::mt19937 rng(11);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 60; ++round) {
    PipelineIR ir = PipelineIR::create("test");
    const std::size_t count = pick(40);
    for (std::size_t i = 0; i < count; ++i) {
      const TransformType types[] = {source(pick(3) == 0 ? KeptText("kafka") : KeptText("text")),
                                     pardo(pick(2) == 0 ? KeptText("ParseFn") : KeptText("IdentityFn"),
                                           {pick(4) == 0, pick(4) == 0, pick(8) == 0}),
                                     gbk(),
                                     cogbk(),
                                     cpk(),
                                     flatten(),
                                     windowing(),
                                     sink()};
      // Ids are drawn from node_0 to node_5, so most larger graphs hold repeated ids. ir.keep
      // stores the id text in ir itself.
      ir.nodes.push_back(make_node(ir.keep("node_" + std::to_string(pick(6))), types[pick(8)]));
    }
    chain_edges(ir);
    const AnalysisContext shared{std::move(ir), std::nullopt};
    std::vector<AnalysisResult> together;
    std::vector<AnalysisResult> alone;
    for (const auto& analyzer : create_analyzers(RulesConfig{})) {
      Result<AnalysisResult> a = analyzer->analyze(shared);
      // The fresh context copies the pipeline and starts with an empty cache, so it shows what
      // each analyzer gives on its own.
      const AnalysisContext fresh{shared.pipeline, std::nullopt};
      Result<AnalysisResult> b = analyzer->analyze(fresh);
      // Both runs must succeed or fail together, and only successful results are compared.
      ASSERT_EQ(a.ok(), b.ok());
      if (a.ok()) {
        together.push_back(std::move(a).value());
        alone.push_back(std::move(b).value());
      }
    }
    // Comparing compact JSON covers every field of every finding and metric at once.
    EXPECT_EQ(write_results_compact(together).value(), write_results_compact(alone).value())
        << "round " << round;
  }
}

}  // namespace
}  // namespace dadeduzevov
