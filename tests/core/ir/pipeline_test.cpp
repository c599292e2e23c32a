/*
 * Tests PipelineIR itself and the free functions around it. create gives a fresh empty graph with
 * a new id, and chain_edges links nodes in creation order. The downstream, source and sink queries
 * work by id and node type, while make_node_id and the custom-node lookups work on text. Graphs
 * are built through the shared builders, with nodes chained as a parser chains them.
 */
#include "core/ir/pipeline.h"

#include <gtest/gtest.h>

#include "tests/core/ir/graph_builders.h"

namespace dadeduzevov {
namespace {

TransformNode node(KeptText id, TransformType type = transform::Flatten{}) {
  return test_support::make_node(id, std::move(type));
}

PipelineIR graph(std::vector<TransformNode> nodes) { return test_support::chained_graph(std::move(nodes)); }

std::vector<std::string> names(const std::vector<const TransformNode*>& nodes) {
  std::vector<std::string> out;
  for (const TransformNode* n : nodes) out.push_back(n->name);
  return out;
}

TEST(PipelineIR, CreateGivesFreshEmptyGraph) {
  const PipelineIR a = PipelineIR::create("beam_pipeline");
  const PipelineIR b = PipelineIR::create("beam_pipeline");
  EXPECT_EQ(a.name, "beam_pipeline");
  // Each graph gets a 36-character id that differs between calls with the same name.
  EXPECT_EQ(a.id.size(), 36u);
  EXPECT_NE(a.id, b.id);
  EXPECT_TRUE(a.nodes.empty());
  EXPECT_TRUE(a.edges.empty());
  EXPECT_FALSE(a.metadata.deployment_config.has_value());
  EXPECT_TRUE(a.metadata.attributes.empty());
}

TEST(ChainEdges, FewerThanTwoNodesHaveNoEdges) {
  EXPECT_TRUE(graph({}).edges.empty());
  const PipelineIR one = graph({node("node_a")});
  EXPECT_TRUE(one.edges.empty());
  EXPECT_TRUE(one.get_downstream_nodes("node_a").empty());
}

TEST(ChainEdges, LinksCreationOrder) {
  const PipelineIR ir = graph({node("node_a"), node("node_b"), node("node_c")});
  ASSERT_EQ(ir.edges.size(), 2u);
  EXPECT_EQ(ir.edges[0].from, "node_a");
  EXPECT_EQ(ir.edges[0].to, "node_b");
  // A label is "pcol_" followed by the decimal index, with no width limit.
  EXPECT_EQ(pcollection_label(0), "pcol_0");
  EXPECT_EQ(ir.edges[1].from, "node_b");
  EXPECT_EQ(ir.edges[1].to, "node_c");
  EXPECT_EQ(pcollection_label(1), "pcol_1");
  EXPECT_EQ(pcollection_label(999999), "pcol_999999");
}

// Chaining links gbk1 to gbk2 under one id (a self-loop) and then to node_sink. Downstream of that
// id returns both bearers and the sink, each once.
TEST(Queries, DownstreamOfRepeatedIdentifierReturnsEveryBearerOnce) {
  PipelineIR ir = graph({node("node_groupbykey"), node("node_groupbykey"), node("node_sink")});
  ir.nodes[0].name = "gbk1";
  ir.nodes[1].name = "gbk2";
  EXPECT_EQ(names(ir.get_downstream_nodes("node_groupbykey")),
            (std::vector<std::string>{"gbk1", "gbk2", "node_sink"}));
  EXPECT_TRUE(ir.get_downstream_nodes("node_sink").empty());
  EXPECT_TRUE(ir.get_downstream_nodes("missing").empty());
}

TEST(Queries, SourcesAndSinksInNodeOrder) {
  const PipelineIR ir =
      graph({node("s1", transform::Source{"pubsub"}), node("x"), node("k1", transform::Sink{"text"}),
             node("s2", transform::Source{"bigquery"})});
  // Results follow node order, not kind order: s2 comes after k1 in the list yet is still
  // returned.
  EXPECT_EQ(names(ir.get_source_nodes()), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(names(ir.get_sink_nodes()), (std::vector<std::string>{"k1"}));
}

// "node_" is prefixed and letters are lowered. Only a plain space becomes '_'; a tab is kept as it
// is.
TEST(NodeIds, LowerCasesAndReplacesOnlyPlainSpaces) {
  EXPECT_EQ(make_node_id("GroupByKey"), "node_groupbykey");
  EXPECT_EQ(make_node_id("ParDo_MyFn("), "node_pardo_myfn(");
  EXPECT_EQ(make_node_id("My Fn"), "node_my_fn");
  EXPECT_EQ(make_node_id("Read\tX"), "node_read\tx");
  EXPECT_EQ(make_node_id(""), "node_");
  // Lowering goes beyond ASCII, and the result can be longer than its input: seven bytes after the
  // prefix become eight.
  EXPECT_EQ(make_node_id("\xce\xa3UM \xc4\xb0"), "node_\xcf\x83um_i\xcc\x87");
  // The number is appended after an underscore.
  EXPECT_EQ(make_node_id("flink_keyed_state", 12), "node_flink_keyed_state_12");
}

// "spark_join_x" does not match "spark_join", and the prefix "spark" matches nothing, so matching
// is on the whole string. The first lookup returns the earliest match in node order.
TEST(CustomNodes, WholeStringMatchAndFirstLookup) {
  PipelineIR ir =
      graph({node("a", transform::Custom{"spark_join"}), node("b", transform::Custom{"spark_join_x"}),
             node("c", transform::Custom{"spark_join"})});
  EXPECT_EQ(names(custom_nodes(ir, "spark_join")), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(first_custom_node(ir, "spark_join")->name, "a");
  EXPECT_EQ(first_custom_node(ir, "spark"), nullptr);
}

}  // namespace
}  // namespace dadeduzevov
