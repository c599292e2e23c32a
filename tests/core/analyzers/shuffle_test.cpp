/*
 * Checks ShuffleAnalyzer: which node kinds it treats as shuffles (GroupByKey, CoGroupByKey,
 * CombinePerKey), its per-stage findings, and its consecutive-shuffle list.
 * find_consecutive_shuffles builds that list by taking each shuffle node with each shuffle node
 * downstream of it as two entries. It then stably sorts the entries by how many edges enter each
 * entry's id, counts every entry, and keeps only the first `limit`; the analyzer's finding uses
 * 100,000. Small tables pin exact lists, and a randomized test holds the list to
 * reference_consecutive, a direct scan. Bound cases check the count, the kept prefix and the
 * sentence naming what was left out.
 */
#include "core/analyzers/shuffle.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/parser/beam.h"
#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Nodes of one kind each, known only by their id; the ParDo has all three flags off.
TransformNode gbk(KeptText id) { return make_node(id, transform::GroupByKey{}); }
TransformNode cogbk(KeptText id) { return make_node(id, transform::CoGroupByKey{}); }
TransformNode combine(KeptText id) { return make_node(id, transform::CombinePerKey{"sum"}); }
TransformNode read(KeptText id) { return make_node(id, transform::Source{"pubsub"}); }
TransformNode pardo(KeptText id) { return make_node(id, transform::ParDo{"Fn", false, false, false}); }
TransformNode flatten(KeptText id) { return make_node(id, transform::Flatten{}); }

// Nodes with the edges given, not chained.
PipelineIR with_edges(std::vector<TransformNode> nodes,
                      std::vector<std::pair<std::string, std::string>> edges) {
  // Edges may repeat or name ids that no node bears. Each id goes through ir.keep to become the
  // KeptText an edge holds.
  PipelineIR ir = PipelineIR::create("test");
  ir.nodes = std::move(nodes);
  for (const auto& [from, to] : edges) {
    ir.edges.push_back({ir.keep(from), ir.keep(to)});
  }
  return ir;
}

// Turns node pointers into their ids, keeping order and repeats.
std::vector<std::string> ids_of(const std::vector<const TransformNode*>& nodes) {
  std::vector<std::string> ids;
  for (const TransformNode* node : nodes) ids.push_back(node->id);
  return ids;
}

// The whole list of a small graph, which the limit does not reach.
std::vector<std::string> consecutive_ids(const PipelineIR& ir) {
  // Uses the default limit; the equality below checks that nothing was cut, so these lists are
  // whole.
  const auto shuffles = ShuffleAnalyzer::find_shuffle_operations(ir);
  const auto list = ShuffleAnalyzer::find_consecutive_shuffles(ir, shuffles);
  EXPECT_EQ(list.entries, list.first.size());
  return ids_of(list.first);
}

TEST(ShuffleAnalyzer, Identity) {
  const ShuffleAnalyzer a;
  EXPECT_EQ(a.name(), "ShuffleAnalyzer");
  EXPECT_EQ(a.version(), "0.1.0");
  EXPECT_EQ(a.priority(), 3u);
}

TEST(ShuffleAnalyzer, NoShuffleOperations) {
  const AnalysisResult r = run(ShuffleAnalyzer(), chained_graph({read("node_r"), pardo("node_p")}));
  EXPECT_EQ(r.analyzer_name, "ShuffleAnalyzer");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.metrics.size(), 1u);
  EXPECT_EQ(metric(r, "shuffle_operation_count"), 0.0);
  EXPECT_EQ(r.summary, "No shuffle operations detected");
  EXPECT_EQ(r.confidence, 0.95f);
}

TEST(ShuffleAnalyzer, EveryFindingOfAGroupCombineChain) {
  // Stage numbers count shuffles only: the GroupByKey at position 4 is stage 1.
  const AnalysisResult r =
      run(ShuffleAnalyzer(),
          chained_graph({read("node_r"), pardo("node_a"), pardo("node_b"), flatten("node_f"),
                         make_node("node_g", transform::GroupByKey{"k"}, "Group"),
                         make_node("node_c", transform::CombinePerKey{"sum"}, "Count"), pardo("node_x"),
                         make_node("node_j", transform::CoGroupByKey{}, "Join")}));
  // There is one finding per shuffle in node order, then SHUFFLE_CONSECUTIVE last, and each id
  // suffix is the stage number. Only node_g and node_c are adjacent shuffles, since node_x sits
  // between node_c and node_j. So the list has 2 entries and the title says 2 stages.
  ASSERT_EQ(r.findings.size(), 4u);
  expect_finding(r.findings[0],
                 {.id = "SHUFFLE_GROUPBYKEY_1",
                  .severity = RiskSeverity::Medium,
                  .finding_type = FindingType::PerformanceRisk,
                  .title = "Stage 1: GroupByKey shuffle operation",
                  .description = "Transform 'Group' uses GroupByKey, which triggers a full shuffle. This is "
                                 "expensive and should be used carefully.",
                  .affected_nodes = {"node_g"},
                  .recommendation = "Consider using CombinePerKey instead if you're computing an "
                                    "associative, commutative operation (sum, count, max, etc.)",
                  .estimated_impact = Impact{1.8, 300.0, std::nullopt},
                  .confidence = 0.85f});
  expect_finding(r.findings[1],
                 {.id = "SHUFFLE_COMBINEPERKEY_2",
                  .severity = RiskSeverity::Low,
                  .finding_type = FindingType::PerformanceRisk,
                  .title = "Stage 2: CombinePerKey operation (optimized)",
                  .description = "Transform 'Count' uses CombinePerKey, which is more efficient than "
                                 "GroupByKey for associative operations.",
                  .affected_nodes = {"node_c"},
                  .recommendation = std::nullopt,
                  .estimated_impact = std::nullopt,
                  .confidence = 0.9f});
  expect_finding(
      r.findings[2],
      {.id = "SHUFFLE_COGROUPBYKEY_3",
       .severity = RiskSeverity::High,
       .finding_type = FindingType::PerformanceRisk,
       .title = "Stage 3: CoGroupByKey (join) shuffle operation",
       .description = "Transform 'Join' uses CoGroupByKey for a join operation. This requires full "
                      "shuffle of both inputs.",
       .affected_nodes = {"node_j"},
       .recommendation = "Consider pre-aggregating the larger input before the join to "
                         "reduce shuffle volume.",
       .estimated_impact = Impact{2.5, 800.0, std::nullopt},
       .confidence = 0.88f});
  expect_finding(r.findings[3],
                 {.id = "SHUFFLE_CONSECUTIVE",
                  .severity = RiskSeverity::High,
                  .finding_type = FindingType::CostRisk,
                  .title = "Multiple consecutive shuffle operations detected (2 stages)",
                  .description = "Multiple shuffles in sequence dramatically increase cost and latency.",
                  .affected_nodes = {"node_g", "node_c"},
                  .recommendation = "Consider reorganizing the pipeline to minimize reshuffles. If "
                                    "possible, push aggregations before joins.",
                  .estimated_impact = Impact{3.5, 1200.0, std::nullopt},
                  .confidence = 0.8f});
  // There is still one metric, the shuffle count, 3 here, matching the three stage findings.
  EXPECT_EQ(r.metrics.size(), 1u);
  EXPECT_EQ(metric(r, "shuffle_operation_count"), 3.0);
  EXPECT_EQ(r.summary, "Detected 3 shuffle operation(s) across 3 stage(s)");
  EXPECT_EQ(r.confidence, 0.85f);
}

// Built by a function so the list check and the analyzer run each get a graph of their own.
struct ConsecutiveCase {
  const char* label;
  std::function<PipelineIR()> build;
  std::vector<std::string> expected;  // ids of the list, in sorted order
};

class ConsecutiveShuffles : public ::testing::TestWithParam<ConsecutiveCase> {};

// An empty list must leave no consecutive finding. Otherwise the finding comes last, its title
// counts the entries, and its affected nodes are the list itself.
TEST_P(ConsecutiveShuffles, ListAndFinding) {
  const ConsecutiveCase& c = GetParam();
  EXPECT_EQ(consecutive_ids(c.build()), c.expected);
  const AnalysisResult r = run(ShuffleAnalyzer(), c.build());
  if (c.expected.empty()) {
    for (const Finding& f : r.findings) EXPECT_NE(f.id, "SHUFFLE_CONSECUTIVE");
    return;
  }
  ASSERT_FALSE(r.findings.empty());
  const Finding& f = r.findings.back();
  EXPECT_EQ(f.id, "SHUFFLE_CONSECUTIVE");
  EXPECT_EQ(f.title,
            fmt::format("Multiple consecutive shuffle operations detected ({} stages)", c.expected.size()));
  EXPECT_EQ(f.affected_nodes, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsecutiveShuffles,
    ::testing::Values(
        ConsecutiveCase{"ThreeInARowListTheMiddleTwice",
                        [] { return chained_graph({read("node_r"), gbk("node_a"), cogbk("node_b"), combine("node_c")}); },
                        {"node_a", "node_b", "node_b", "node_c"}},
        ConsecutiveCase{"ParDoBreaksTheSequence",
                        [] { return chained_graph({gbk("node_a"), pardo("node_p"), gbk("node_b")}); },
                        {}},
        ConsecutiveCase{"SingleShuffle", [] { return chained_graph({read("node_r"), gbk("node_a")}); }, {}},
        ConsecutiveCase{"RepeatedIdPairsEveryBearer",
                        // Both bearers of node_g lead to both: four pairs.
                        [] { return chained_graph({read("node_r"), gbk("node_g"), gbk("node_g"), flatten("node_f")}); },
                        {"node_g", "node_g", "node_g", "node_g", "node_g", "node_g", "node_g", "node_g"}},
        ConsecutiveCase{"StableSortByInDegree",
                        // In-degrees: node_z 2, node_b 1, node_c 2. The list before sorting is
                        // z b, z c, b c; sorted stably: b b, then z z c c in list order.
                        [] {
                          // Two edges from node_d give node_z its in-degree of 2, and node_d is a
                          // Flatten, so it forms no pair itself.
                          return with_edges({gbk("node_z"), gbk("node_b"), gbk("node_c"), flatten("node_d")},
                                            {{"node_z", "node_b"}, {"node_b", "node_c"}, {"node_z", "node_c"},
                                             {"node_d", "node_z"}, {"node_d", "node_z"}});
                        },
                        {"node_b", "node_b", "node_z", "node_z", "node_c", "node_c"}},
        ConsecutiveCase{"DownstreamShufflesInNodeOrder",
                        // node_s leads to node_a and node_b; their bearers interleave.
                        [] {
                          // Downstream nodes come in node order (positions 1, 2, 3), not edge
                          // order. node_s has no edge in, so its three entries sort first: s s s,
                          // then a b a.
                          return with_edges({gbk("node_s"), gbk("node_a"), gbk("node_b"), gbk("node_a")},
                                            {{"node_s", "node_a"}, {"node_s", "node_b"}});
                        },
                        {"node_s", "node_s", "node_s", "node_a", "node_b", "node_a"}},
        ConsecutiveCase{"EdgeToAnIdNoNodeBears",
                        [] { return with_edges({gbk("node_a"), gbk("node_b")}, {{"node_a", "ghost"}}); },
                        {}},
        ConsecutiveCase{"NonShuffleDownstreamIsSkipped",
                        [] {
                          // node_p is downstream of node_a but is not a shuffle, so only the pair
                          // node_a, node_c is listed.
                          return with_edges({gbk("node_a"), pardo("node_p"), combine("node_c")},
                                            {{"node_a", "node_p"}, {"node_a", "node_c"}});
                        },
                        {"node_a", "node_c"}}),
    [](const ::testing::TestParamInfo<ConsecutiveCase>& info) { return std::string(info.param.label); });
// clang-format on

// The whole list exactly as first described: every shuffle's downstream
// nodes by scanning all edges and nodes, then a stable sort by each entry's
// count of edges into its id. Built in full, so only for graphs whose list
// fits in memory.
std::vector<std::string> reference_consecutive(const PipelineIR& ir) {
  const auto shuffle = [](const TransformNode& n) {
    return std::holds_alternative<transform::GroupByKey>(n.node_type) ||
           std::holds_alternative<transform::CoGroupByKey>(n.node_type) ||
           std::holds_alternative<transform::CombinePerKey>(n.node_type);
  };
  // Counts in-degree per node position, matched by id. Nodes that share an id share a degree, and
  // an edge counts whatever its source is.
  std::vector<std::ptrdiff_t> in_degree(ir.nodes.size());
  for (std::size_t i = 0; i < ir.nodes.size(); ++i) {
    in_degree[i] = std::count_if(ir.edges.begin(), ir.edges.end(),
                                 [&](const Edge& e) { return e.to == ir.nodes[i].id; });
  }
  std::vector<const TransformNode*> list;
  // Scans nodes in order, so entries follow node order, and a repeated id yields one pass per
  // bearer.
  for (const TransformNode& s : ir.nodes) {
    if (!shuffle(s)) continue;
    for (const TransformNode* d : ir.get_downstream_nodes(s.id)) {
      // Each pair adds the shuffle and then its downstream shuffle, so entries alternate before
      // sorting.
      if (shuffle(*d)) list.insert(list.end(), {&s, d});
    }
  }
  const auto degree = [&](const TransformNode* n) {
    // The entries point into ir.nodes, so subtracting the array start gives each entry's position
    // for the degree lookup.
    return in_degree[static_cast<std::size_t>(n - ir.nodes.data())];
  };
  // The sort is stable, so entries with equal in-degree keep scan order, and every expected list
  // above depends on that.
  std::stable_sort(list.begin(), list.end(),
                   [&](const TransformNode* a, const TransformNode* b) { return degree(a) < degree(b); });
  return ids_of(list);
}

// Clamps the limit to the list's length, so a limit past the end returns the whole list.
std::vector<std::string> prefix(const std::vector<std::string>& ids, std::size_t limit) {
  return {ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ids.size()))};
}

// The list's length and its first `limit` entries, against the whole list.
void expect_prefix_of_reference(const PipelineIR& ir, const std::vector<std::string>& whole,
                                std::size_t limit) {
  const auto shuffles = ShuffleAnalyzer::find_shuffle_operations(ir);
  const auto list = ShuffleAnalyzer::find_consecutive_shuffles(ir, shuffles, limit);
  // The count covers the whole list whatever the limit; only the listed entries are cut.
  EXPECT_EQ(list.entries, whole.size()) << "limit " << limit;
  EXPECT_EQ(ids_of(list.first), prefix(whole, limit)) << "limit " << limit;
}

// Seed 7 fixes the graphs, so a failing round number repeats on every run.
TEST(ShuffleAnalyzer, ConsecutiveListAgreesWithDirectScanOnRandomGraphs) {
  std::mt19937 rng(7);
  const auto pick = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound)(rng);
  };
  for (int round = 0; round < 6000; ++round) {
    // Mostly small graphs; some larger over few ids, where the pairs pile up.
    const bool crowded = round % 6 == 0;
    // Every sixth round has 10 to 40 nodes over at most six ids. The rest have up to 12 nodes over
    // up to n + 1 ids, so ids repeat in both.
    const std::size_t n = crowded ? 10 + pick(30) : pick(12);
    const std::size_t alphabet = 1 + pick(crowded ? 5 : n);
    PipelineIR ir = PipelineIR::create("test");
    for (std::size_t i = 0; i < n; ++i) {
      const KeptText id = ir.keep(fmt::format("n{}", pick(alphabet - 1)));
      // pick(3) gives 0 to 3, and 3 falls to the default ParDo, so about a quarter of the nodes
      // are not shuffles.
      switch (pick(3)) {
        case 0: ir.nodes.push_back(gbk(id)); break;
        case 1: ir.nodes.push_back(cogbk(id)); break;
        case 2: ir.nodes.push_back(combine(id)); break;
        default: ir.nodes.push_back(pardo(id)); break;
      }
    }
    chain_edges(ir);
    // Half the graphs keep the chain. The other half get up to 2n random edges, which may repeat,
    // loop on one id or touch "ghost".
    if (pick(1) == 0 && n > 0) {
      ir.edges.clear();
      for (std::size_t i = 0, m = pick(2 * n); i < m; ++i) {
        // pick(n) equals n one time in n + 1, giving an id no node bears; otherwise it gives a
        // random node's id.
        const auto id = [&] { return pick(n) == n ? KeptText("ghost") : ir.nodes[pick(n - 1)].id; };
        ir.edges.push_back({id(), id()});
      }
    }
    const std::vector<std::string> whole = reference_consecutive(ir);
    // consecutive_ids also checks that the default limit cut nothing from these lists.
    ASSERT_EQ(consecutive_ids(ir), whole) << "round " << round;
    // At the limit, one short of it, one past it, and anywhere below.
    for (const std::size_t limit : {whole.size(), whole.size() + 1, whole.size() - (whole.empty() ? 0 : 1),
                                    pick(whole.size()), std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(fmt::format("round {}", round));
      expect_prefix_of_reference(ir, whole, limit);
    }
    // Stops at the first failing round so one fault does not print thousands of reports.
    if (HasFailure()) return;
  }
}

// The expected ids show the parser turning the one CoGroupByKey line into a GroupByKey node and
// then a CoGroupByKey node. These adjacent shuffles make stages 1 and 2 and one consecutive pair.
TEST(ShuffleAnalyzer, ParsedCoGroupByKeyLineYieldsTwoAdjacentShuffles) {
  Result<PipelineIR> ir =
      BeamPipelineParser().parse("import apache_beam as beam\ngrouped = pairs | beam.CoGroupByKey()\n");
  ASSERT_TRUE(ir.ok());
  const AnalysisResult r = run(ShuffleAnalyzer(), std::move(ir).value());
  EXPECT_EQ(finding_ids(r), (std::vector<std::string>{"SHUFFLE_GROUPBYKEY_1", "SHUFFLE_COGROUPBYKEY_2",
                                                      "SHUFFLE_CONSECUTIVE"}));
  EXPECT_EQ(r.findings.back().affected_nodes,
            (std::vector<std::string>{"node_groupbykey", "node_cogroupbykey"}));
}

// k GroupByKey nodes bearing one id, chained: every one leads to all k.
PipelineIR repeated_group_by_key(std::size_t k) {
  // All the chain's edges run node_groupbykey to node_groupbykey, so each of the k nodes has all k
  // downstream: k × k pairs, or 2k² entries. For example, 223 nodes give 2 × 49,729 = 99,458.
  return chained_graph(std::vector<TransformNode>(k, gbk("node_groupbykey")));
}

// `sources` GroupByKey nodes bearing node_a, `targets` bearing node_b, one edge a -> b.
PipelineIR fan_of_pairs(std::size_t sources, std::size_t targets) {
  // Every node_a leads to every node_b, giving sources × targets pairs and twice that in entries.
  // node_a has no edge in and node_b has one, so all node_a entries sort first. With 1 × 50,001,
  // the 50,001 node_a entries lead and node_b fills the 49,999 places left.
  std::vector<TransformNode> nodes(sources, gbk("node_a"));
  nodes.insert(nodes.end(), targets, gbk("node_b"));
  return with_edges(std::move(nodes), {{"node_a", "node_b"}});
}

// The plain description; past the bound, the analyzer appends one sentence to it.
constexpr std::string_view kConsecutiveDescription =
    "Multiple shuffles in sequence dramatically increase cost and latency.";

// entries is 64-bit because counts reach 2,000,000,000,000 for a million repeats.
struct BoundCase {
  const char* label;
  std::function<PipelineIR()> build;
  std::uint64_t entries;
  // The affected nodes, as (id, how many in a row).
  std::vector<std::pair<std::string, std::size_t>> runs;
};

// Spells out runs of (id, count) in full; for example, {node_a, 2} gives node_a, node_a.
std::vector<std::string> expand(const std::vector<std::pair<std::string, std::size_t>>& runs) {
  std::vector<std::string> ids;
  for (const auto& [id, count] : runs) ids.insert(ids.end(), count, id);
  return ids;
}

class ConsecutiveShuffleBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ConsecutiveShuffleBound, CountsEveryEntryAndListsTheFirst100000) {
  const BoundCase& c = GetParam();
  const AnalysisResult r = run(ShuffleAnalyzer(), c.build());
  ASSERT_FALSE(r.findings.empty());
  const Finding& f = r.findings.back();
  EXPECT_EQ(f.id, "SHUFFLE_CONSECUTIVE");
  EXPECT_EQ(f.title, fmt::format("Multiple consecutive shuffle operations detected ({} stages)", c.entries));
  EXPECT_EQ(f.affected_nodes, expand(c.runs));
  // Past the bound, the description gains a sentence with the excess; for example, 100,352 entries
  // leave 352 out.
  if (c.entries <= 100'000) {
    EXPECT_EQ(f.description, kConsecutiveDescription);
  } else {
    EXPECT_EQ(f.description,
              fmt::format("{} The affected nodes list the first 100000 entries; {} more are left out.",
                          kConsecutiveDescription, c.entries - 100'000));
  }
  EXPECT_EQ(f.severity, RiskSeverity::High);
  EXPECT_EQ(f.finding_type, FindingType::CostRisk);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsecutiveShuffleBound,
    ::testing::Values(
        BoundCase{"RepeatsJustUnder", [] { return repeated_group_by_key(223); }, 99458, {{"node_groupbykey", 99458}}},
        BoundCase{"RepeatsJustOver", [] { return repeated_group_by_key(224); }, 100352,
                  {{"node_groupbykey", 100000}}},
        // node_a has no edge in, node_b one: the a entries sort first.
        BoundCase{"ExactlyAtTheBound", [] { return fan_of_pairs(500, 100); }, 100000,
                  {{"node_a", 50000}, {"node_b", 50000}}},
        BoundCase{"OnePairPastTheBound", [] { return fan_of_pairs(1, 50001); }, 100002,
                  {{"node_a", 50001}, {"node_b", 49999}}},
        // Counted without being listed: two million million entries.
        BoundCase{"MillionRepeats", [] { return repeated_group_by_key(1'000'000); }, 2'000'000'000'000,
                  {{"node_groupbykey", 100000}}}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(ShuffleAnalyzer, LimitIsAParameterOfTheList) {
  // Three bearers give 3 × 3 pairs, or 18 entries. Each limit lists exactly that many entries
  // while the count stays 18.
  const PipelineIR ir = repeated_group_by_key(3);
  const auto shuffles = ShuffleAnalyzer::find_shuffle_operations(ir);
  for (const std::size_t limit : {18u, 17u, 1u, 0u}) {
    const auto list = ShuffleAnalyzer::find_consecutive_shuffles(ir, shuffles, limit);
    EXPECT_EQ(list.entries, 18u);
    EXPECT_EQ(list.first.size(), limit);
  }
}

// Beam texts of GroupByKey, CoGroupByKey and CombinePerKey lines whose lists
// pass the bound: the first 100,000 entries are those of the whole list,
// built here in full. The parser gives the three kinds three ids, so the
// sort decides which ids lead and, where two ids have as many edges in, how
// they interleave.
PipelineIR parse_beam(const std::string& code) {
  // A failed parse is recorded and an empty pipeline returned, so the test fails on its checks
  // instead of calling value() on a failed result.
  Result<PipelineIR> ir = BeamPipelineParser().parse(code);
  EXPECT_TRUE(ir.ok());
  return ir.ok() ? std::move(ir).value() : PipelineIR::create("test");
}

// One Beam line per transform kind; the Map line adds no shuffle.
constexpr std::string_view kGroup = "g = x | beam.GroupByKey()\n";
constexpr std::string_view kJoin = "j = x | beam.CoGroupByKey()\n";
constexpr std::string_view kCombine = "c = x | beam.CombinePerKey(sum)\n";
constexpr std::string_view kMap = "m = x | beam.Map(f)\n";

// Starts every text with the Beam import, then lets the caller append lines.
std::string beam_text(const std::function<void(std::string&)>& lines) {
  std::string code = "import apache_beam as beam\n";
  lines(code);
  return code;
}

struct MixedCase {
  const char* label;
  std::function<std::string()> code;
};

class MixedShufflesPastTheBound : public ::testing::TestWithParam<MixedCase> {};

TEST_P(MixedShufflesPastTheBound, ListTheSortedPrefix) {
  const PipelineIR ir = parse_beam(GetParam().code());
  // The whole list is built here by the direct scan, and it must hold more than 100,000 entries so
  // the bound cuts it.
  const std::vector<std::string> whole = reference_consecutive(ir);
  ASSERT_GT(whole.size(), 100'000u);
  const std::vector<std::string> first = prefix(whole, 100'000);
  // The order matters: the listed part holds more than one id.
  EXPECT_NE(std::count(first.begin(), first.end(), first.front()), 100'000);

  // Parsed again so the analyzer gets a graph of its own.
  const AnalysisResult r = run(ShuffleAnalyzer(), parse_beam(GetParam().code()));
  const Finding& f = r.findings.back();
  EXPECT_EQ(f.id, "SHUFFLE_CONSECUTIVE");
  EXPECT_EQ(f.title,
            fmt::format("Multiple consecutive shuffle operations detected ({} stages)", whole.size()));
  EXPECT_EQ(f.description,
            fmt::format("{} The affected nodes list the first 100000 entries; {} more are left out.",
                        kConsecutiveDescription, whole.size() - 100'000));
  // The listed part must match the first 100,000 entries of the sorted whole list, interleaving
  // included.
  EXPECT_EQ(f.affected_nodes, first);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MixedShufflesPastTheBound,
    ::testing::Values(
        // GroupByKey and CombinePerKey ids with as many edges in each: the
        // sort keeps list order, so the two interleave.
        MixedCase{"TwoIdsTiedInterleave",
                  [] {
                    return beam_text([](std::string& code) {
                      code += kMap;
                      for (int i = 0; i < 200; ++i) code.append(kCombine).append(kGroup);
                    });
                  }},
        // The join adds one GroupByKey edge and a CoGroupByKey id with one
        // edge in: its entries lead, then CombinePerKey's, then GroupByKey's.
        MixedCase{"JoinBreaksTheTie",
                  [] {
                    return beam_text([](std::string& code) {
                      code += kMap;
                      for (int i = 0; i < 200; ++i) code.append(kCombine).append(kGroup);
                      code += kJoin;
                      code += kMap;
                    });
                  }},
        MixedCase{"ShuffledLines",
                  [] {
                    return beam_text([](std::string& code) {
                      // Seed 11 fixes the mix; CombinePerKey appears twice in the pool, so it is
                      // drawn about two times in five.
                      std::mt19937 rng(11);
                      const std::string_view lines[] = {kGroup, kJoin, kCombine, kCombine, kMap};
                      for (int i = 0; i < 400; ++i) code += lines[rng() % std::size(lines)];
                    });
                  }}),
    [](const ::testing::TestParamInfo<MixedCase>& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
}  // namespace dadeduzevov
