/*
 * Tests the Spark parser. It checks detection, the nodes built for each kind of setting or call,
 * the fixed node order and edges, the property types analyzers read back, and source-word
 * counting. reference_spark is a plain restatement of the rules, one pattern and one line at a
 * time, and the real parser must agree with it on random texts. Expected nodes are written as the
 * one-line texts describe produces, built by small helpers per node kind. Stress tests feed a
 * ten-megabyte single line, embedded NUL bytes, invalid UTF-8 and about a hundred megabytes of
 * repeated code, and expect exact node lists back.
 */
#include "core/frameworks/spark.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "core/support/numbers.h"
#include "tests/core/frameworks/describe.h"
#include "tests/core/frameworks/reference.h"

namespace dadeduzevov {
namespace {

using test_support::describe;
using Nodes = std::vector<std::string>;

// This is the text describe gives the shuffle-configuration node when no partition count was
// found. Case tests drop it from the front so each case lists only what its body adds.
const std::string kShuffleNull = "ShuffleConfig node_spark_shuffle_config_0 @- shuffle_partitions=null";

// Every case body goes through the shared helper with the sign "pyspark". Bodies such as "x = 1"
// still reach the node rules, yet line numbers still count from the body's first line.
PipelineIR parse_ok(std::string_view body) {
  return test_support::parse_with_sign<SparkFrameworkParser>(body, "pyspark");
}

// All five compiled patterns must compile; a failure prints the pattern and RE2's error text.
TEST(SparkParser, EveryPatternCompiles) {
  const auto patterns = SparkFrameworkParser::patterns();
  EXPECT_EQ(patterns.size(), 5u);
  for (const re2::RE2* re : patterns) EXPECT_TRUE(re->ok()) << re->pattern() << ": " << re->error();
}

TEST(SparkParser, FailsWithoutPySparkSign) {
  // The refused texts show that the words must appear exactly and unbroken. A groupBy alone, or
  // "Spark Session" with a space, is not enough.
  for (std::string_view code : {"", "df.groupBy('k').count()\n", "py spark Spark Session"}) {
    auto r = SparkFrameworkParser().parse(code);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(),
              "No PySpark constructs (pyspark import, SparkSession, or SparkContext) detected in code");
  }
  // A detection word inside a comment is enough, so "# pyspark" parses.
  for (std::string_view code : {"# pyspark", "s = SparkSession.builder", "sc = SparkContext()"}) {
    EXPECT_TRUE(SparkFrameworkParser().parse(code).ok()) << code;
  }
}

TEST(SparkParser, DetectionOnlyGivesTheShuffleNodeAlone) {
  const PipelineIR ir = parse_ok("print(1)");
  EXPECT_EQ(ir.name, "spark_streaming_pipeline");
  // Only the length of the generated id is fixed; its content varies.
  EXPECT_EQ(ir.id.size(), 36u);
  EXPECT_EQ(describe(ir), Nodes{kShuffleNull});
  EXPECT_TRUE(ir.edges.empty());
  EXPECT_FALSE(ir.metadata.deployment_config.has_value());
  // Without writeStream or any source word, the attributes read not streaming and zero sources.
  EXPECT_EQ(ir.metadata.attributes,
            (std::map<std::string, std::string>{
                {"framework", "spark"}, {"is_streaming", "false"}, {"sources", "0"}}));
}

TEST(SparkParser, GenerateId) {
  EXPECT_EQ(SparkFrameworkParser::generate_id("spark_join", 12), "node_spark_join_12");
  // Names are lowercased and spaces become underscores: "A B" with 3 gives node_a_b_3.
  EXPECT_EQ(SparkFrameworkParser::generate_id("A B", 3), "node_a_b_3");
}

struct Case {
  std::string_view name;
  std::string_view body;
  // Nodes are in describe's text form, in the parser's fixed order.
  Nodes nodes;  // after the shuffle configuration node, unless it is set
};

// gtest prints a parameter through a PrintTo it finds by argument lookup. This shows the case name
// in failure output instead of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SparkCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(SparkCaseTest, BuildsTheseNodes) {
  const PipelineIR ir = parse_ok(GetParam().body);
  Nodes nodes = describe(ir);
  ASSERT_FALSE(nodes.empty());
  // Only a null shuffle node is stripped, so cases that set the partition count list shuffle(...)
  // themselves.
  if (nodes.front() == kShuffleNull) nodes.erase(nodes.begin());
  EXPECT_EQ(nodes, GetParam().nodes);
}

std::string shuffle(std::string_view partitions) {
  return "ShuffleConfig node_spark_shuffle_config_0 @- shuffle_partitions=" + std::string(partitions);
}
// The id suffix and the @ line are both the zero-based line index. For example, wide("join", 1)
// gives "WideTransform_join node_spark_wide_transform_1 @1 op=\"join\"".
std::string wide(std::string_view op, int line) {
  return "WideTransform_" + std::string(op) + " node_spark_wide_transform_" + std::to_string(line) + " @" +
         std::to_string(line) + " op=\"" + std::string(op) + "\"";
}
// broadcast and key are passed already rendered: "true" or "false", and either "null" or a quoted
// key.
std::string join(int line, std::string_view broadcast, std::string_view key) {
  return "Join node_spark_join_" + std::to_string(line) + " @" + std::to_string(line) +
         " is_broadcast=" + std::string(broadcast) + " key_expr=" + std::string(key);
}
std::string threshold(std::string_view bytes) {
  return "BroadcastThresholdConfig node_spark_broadcast_threshold_0 @- threshold_bytes=" + std::string(bytes);
}
std::string cache(int calls, std::string_view unpersist) {
  return "CacheUsage node_spark_cache_usage_0 @- cache_call_count=" + std::to_string(calls) +
         " has_unpersist=" + std::string(unpersist);
}
// Singleton nodes carry suffix 0 and "@-", since they have no line. The streaming properties
// follow in alphabetical order in each case.
const std::string kStreaming = "StreamingQuery node_spark_streaming_query_0 @- ";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Shuffle, SparkCaseTest,
    ::testing::Values(
        Case{"ConfSetString", "spark.conf.set(\"spark.sql.shuffle.partitions\", \"400\")", {shuffle("400")}},
        Case{"ConfigNumber", ".config('spark.sql.shuffle.partitions', 8)", {shuffle("8")}},
        Case{"NoCommaNotRecognised", "--conf spark.sql.shuffle.partitions=200", {}},
        Case{"BeyondSixtyFourBits", "c.set('spark.sql.shuffle.partitions', '18446744073709551616')", {}},
        Case{"NonAsciiDigits", "c.set('spark.sql.shuffle.partitions', '\xd9\xa6')", {}},
        Case{"FirstSettingWins",
             "c.set('spark.sql.shuffle.partitions', 'auto')\nc.set('spark.sql.shuffle.partitions',\n 64)",
             {shuffle("64")}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WideAndJoin, SparkCaseTest,
    ::testing::Values(
        Case{"LeftmostOfTheLine", "df.orderBy(\"a\").groupBy(\"b\").count()", {wide("orderby", 0)}},
        Case{"EveryOp",
             "a.groupBy(k)\nb.join(c)\nd.distinct()\ne.repartition(8)\nf.coalesce(1)\ng.orderBy(x)\nh.sort(y)",
             {wide("groupby", 0), wide("join", 1), wide("distinct", 2), wide("repartition", 3),
              wide("coalesce", 4), wide("orderby", 5), wide("sort", 6), join(1, "false", "null")}},
        Case{"CommentedGroupBySkipped", "  # df.groupBy(\"k\")\ndf.sortWithinPartitions(x)", {}},
        Case{"CommentedJoinStillJoins", "# a.join(b, on=\"id\")", {join(0, "false", "\"id\"")}},
        Case{"StringJoin", "s = \", \".join(cols)", {wide("join", 0), join(0, "false", "null")}},
        Case{"KeyWithoutWordBoundary", "a.join(b, condition='x')", {wide("join", 0), join(0, "false", "\"x\"")}},
        Case{"KeyListIsNoKey", "a.join(b, on=[\"a\", \"b\"])", {wide("join", 0), join(0, "false", "null")}},
        Case{"KeyWithSpaces", "a.join(b, on = 'user id', how='left')",
             {wide("join", 0), join(0, "false", "\"user id\"")}},
        Case{"BroadcastCall", "large.join(broadcast(small), \"id\")", {wide("join", 0), join(0, "true", "null")}},
        Case{"BroadcastHint", "a.join(b.hint( 'broadcast' ), on='k')", {wide("join", 0), join(0, "true", "\"k\"")}},
        Case{"BroadcastWordAloneIsNoHint", "a.join(b) # broadcast later", {wide("join", 0), join(0, "false", "null")}},
        Case{"ThreeNodesFromSeparateLines", "\n\n\n\n\n\n\nx = a.groupBy(k).agg(f).join(b, on='k')",
             {wide("groupby", 7), join(7, "false", "\"k\"")}},
        Case{"CrlfLines", "x = 1\r\n\r\na.join(b)\r\nc.distinct()\r\n",
             {wide("join", 2), wide("distinct", 3), join(2, "false", "null")}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Threshold, SparkCaseTest,
    ::testing::Values(
        Case{"Disabled", "spark.conf.set(\"spark.sql.autoBroadcastJoinThreshold\", \"-1\")", {threshold("-1")}},
        Case{"Bytes", ".config('spark.sql.autoBroadcastJoinThreshold', 10485760)", {threshold("10485760")}},
        Case{"Absent", "x = 1", {}},
        Case{"BeyondSignedRange", "c.set('autoBroadcastJoinThreshold', 9223372036854775808)", {threshold("null")}},
        Case{"MostNegative", "c.set('autoBroadcastJoinThreshold', -9223372036854775808)",
             {threshold("-9223372036854775808")}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    StreamingAndCache, SparkCaseTest,
    ::testing::Values(
        Case{"WriteStreamInAComment", "# q = df.writeStream",
             {kStreaming + "has_aggregation=false has_checkpoint_location=false has_watermark=false "
                           "output_mode=null trigger_configured=false"}},
        Case{"EverySetting",
             "q = (df.withWatermark('t', '1 minute').groupBy('k').count()\n .writeStream\n"
             " .outputMode( 'complete' ).option('checkpointLocation', p).trigger(processingTime='1 m'))",
             {wide("groupby", 0),
              kStreaming + "has_aggregation=true has_checkpoint_location=true has_watermark=true "
                           "output_mode=\"complete\" trigger_configured=true"}},
        Case{"CommentedGroupByStillAggregates", "# df.groupBy('k')\nq = df.writeStream",
             {kStreaming + "has_aggregation=true has_checkpoint_location=false has_watermark=false "
                           "output_mode=null trigger_configured=false"}},
        Case{"OutputModeIsCaseSensitive", "df.writeStream.outputMode(\"Append\")\n",
             {kStreaming + "has_aggregation=false has_checkpoint_location=false has_watermark=false "
                           "output_mode=null trigger_configured=false"}},
        Case{"CacheCalls", "df.cache()\ndf.cache\ndf.persist(StorageLevel.DISK_ONLY)\na.cache().b.cache()",
             {cache(4, "false")}},
        Case{"CacheAndUnpersist", "df.persist()\ndf.unpersist()", {cache(1, "true")}},
        Case{"UnpersistAloneIsNoCache", "df.unpersist()", {}}));
// clang-format on

// Node order is fixed by kind, not by where things stand in the text.
TEST(SparkParser, NodeOrderAndEdges) {
  // Each kind sits on its own line, in an order unlike the node order, so the test shows that
  // order comes from kind.
  const PipelineIR ir = parse_ok(
      "df.cache()\n"
      "q = df.writeStream.outputMode('append')\n"
      "spark.conf.set('spark.sql.autoBroadcastJoinThreshold', '-1')\n"
      "j = a.join(b, on='id')\n"
      "spark.conf.set('spark.sql.shuffle.partitions', '200')\n"
      "g = df.groupBy('k')\n");
  EXPECT_EQ(
      describe(ir),
      (Nodes{shuffle("200"), wide("join", 3), wide("groupby", 5), join(3, "false", "\"id\""), threshold("-1"),
             kStreaming + "has_aggregation=true has_checkpoint_location=false has_watermark=false "
                          "output_mode=\"append\" trigger_configured=false",
             cache(1, "false")}));
  // Seven nodes and six edges, with edges[2] linking nodes[2] to nodes[3]. This fits one edge
  // between each pair of neighbours in node order.
  ASSERT_EQ(ir.edges.size(), 6u);
  EXPECT_EQ(ir.edges[2].from, "node_spark_wide_transform_5");
  EXPECT_EQ(ir.edges[2].to, "node_spark_join_3");
  EXPECT_EQ(pcollection_label(5), "pcol_5");
  // The parser fills neither inputs, outputs nor annotations on any node.
  for (const TransformNode& node : ir.nodes) {
    EXPECT_TRUE(node.inputs.empty());
    EXPECT_TRUE(node.outputs.empty());
    EXPECT_TRUE(node.annotations.empty());
  }
  // Index 4 is the threshold node after shuffle, two wide transforms and one join; its type is a
  // Custom named kind.
  EXPECT_EQ(debug_text(ir.nodes[4].node_type), "Custom(\"spark_broadcast_threshold_config\")");
  EXPECT_EQ(ir.metadata.attributes.at("is_streaming"), "true");
}

// The analyzers read properties through typed lookups; the types written must be theirs.
TEST(SparkParser, PropertiesReadBackThroughTypedLookups) {
  // Both numbers are unquoted, and -1 is negative, so the signed and unsigned readers are both
  // exercised.
  const PipelineIR ir = parse_ok(
      "c.set('spark.sql.autoBroadcastJoinThreshold', -1)\nc.set('spark.sql.shuffle.partitions', 20000)\n"
      "df.cache()\ndf.cache()\n");
  EXPECT_EQ(first_custom_node(ir, "spark_shuffle_config")->properties.get_count("shuffle_partitions"),
            20000u);
  const Properties& threshold = first_custom_node(ir, "spark_broadcast_threshold_config")->properties;
  EXPECT_EQ(threshold.get_signed("threshold_bytes"), -1);
  // The same -1 does not read back as a count, so the threshold must be stored as a signed value.
  EXPECT_EQ(threshold.get_count("threshold_bytes"), std::nullopt);
  const Properties& cache = first_custom_node(ir, "spark_cache_usage")->properties;
  // Two ".cache()" calls give a count of 2.
  EXPECT_EQ(cache.get_count("cache_call_count"), 2u);
  EXPECT_EQ(cache.get_flag("has_unpersist"), false);
}

struct SourcesCase {
  std::string_view body;
  std::string_view sources;
};

class SparkSourcesTest : public ::testing::TestWithParam<SourcesCase> {};

// Source words are counted anywhere, case-sensitively and without overlap. "generate separate"
// gives 2 through the "rate" in each word. "kafkafka" gives 1 because the first "kafka" uses up
// the shared bytes. "Rate KAFKA" gives 0.
TEST_P(SparkSourcesTest, CountsSourceWordsAnywhere) {
  EXPECT_EQ(parse_ok(GetParam().body).metadata.attributes.at("sources"), GetParam().sources)
      << GetParam().body;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Attributes, SparkSourcesTest,
                         ::testing::Values(SourcesCase{"generate separate", "2"},
                                           SourcesCase{"spark.readStream.format('kafka')", "2"},
                                           SourcesCase{"socket rate readStream kafka", "4"},
                                           SourcesCase{"kafkafka", "1"},
                                           SourcesCase{"Rate KAFKA", "0"}));
// clang-format on

// The parser as its rules read, one pattern and one line at a time, for
// comparison with the real one on random texts.
std::optional<PipelineIR> reference_spark(std::string_view code) {
  using test_support::Pattern;
  // The patterns are static, so they compile once across the thousands of calls from the random
  // test.
  static const Pattern detect(R"(pyspark|SparkSession|SparkContext)");
  // Quotes around the key and the value are optional, and \s* may span line breaks. A match of
  // non-ASCII digits or of a value beyond 64 bits still leaves the property null, as the Shuffle
  // cases expect.
  static const Pattern shuffle(R"(shuffle\.partitions["']?\s*,\s*["']?(\d+))");
  // \.sort\( does not match ".sortWithinPartitions(", since a parenthesis must follow "sort"
  // directly.
  static const Pattern wide(
      R"(\.groupBy\(|\.join\(|\.distinct\(|\.repartition\(|\.coalesce\(|\.orderBy\(|\.sort\()");
  // Only a broadcast( call or a quoted 'broadcast' hint counts. The bare word, as in a comment,
  // does not.
  static const Pattern hint(R"(broadcast\(|\.hint\(\s*["']broadcast["'])");
  // No "spark.sql." prefix is required, and a leading minus sign is allowed for the disabled
  // setting -1.
  static const Pattern threshold(R"(autoBroadcastJoinThreshold["']?\s*,\s*["']?(-?\d+))");
  static const Pattern join(R"(\.join\()");
  // With no word boundary before "on", "condition='x'" yields the key x. A list after on= fails,
  // because '[' is not a quote.
  static const Pattern join_key(R"(on\s*=\s*["']([^"']+)["'])");
  static const Pattern write_stream(R"(\.writeStream)");
  static const Pattern checkpoint(R"(checkpointLocation)");
  static const Pattern cache(R"(\.cache\(\)|\.persist\()");
  static const Pattern unpersist(R"(\.unpersist\()");
  static const Pattern trigger(R"(\.trigger\()");
  // Only lowercase modes match, so "Append" leaves output_mode null.
  static const Pattern output_mode(R"(outputMode\(\s*["'](append|update|complete)["'])");
  static const Pattern group_by(R"(\.groupBy\()");
  static const Pattern watermark(R"(\.withWatermark\()");
  static const Pattern sources(R"(readStream|kafka|socket|rate)");

  // A text with no detection word is refused, matching the parser's failure result.
  if (!detect.matches(code)) return std::nullopt;
  PipelineIR ir = PipelineIR::create("spark_streaming_pipeline");
  const std::vector<std::string_view> lines = test_support::plain_lines(code);
  {
    // This search runs over the whole text. In FirstSettingWins, 'auto' has no digits, so the
    // first match is the later setting whose 64 sits past a line break.
    const auto digits = shuffle.first(code);
    PropertiesBuilder p;
    // A missing match and a failed parse both leave the property null.
    p.set_optional_unsigned("shuffle_partitions", digits ? parse_u64(*digits) : std::nullopt);
    ir.nodes.push_back(test_support::plain_node(ir, "node_spark_shuffle_config_0", "ShuffleConfig",
                                                transform::Custom{"spark_shuffle_config"}, std::nullopt, p));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only wide transforms skip comment lines. Joins and the whole-text flags below still see
    // commented code.
    if (test_support::plain_is_comment(lines[i])) continue;
    // Group 0 is the leftmost alternative on the line, so "df.orderBy(..).groupBy(..)" gives a
    // single orderby node.
    const auto m = wide.first(lines[i], 0);
    if (!m) continue;
    std::string op;
    for (const auto& [part, name] :
         std::vector<std::pair<std::string_view, std::string_view>>{{"groupBy", "groupby"},
                                                                    {"join", "join"},
                                                                    {"distinct", "distinct"},
                                                                    {"repartition", "repartition"},
                                                                    {"coalesce", "coalesce"},
                                                                    {"orderBy", "orderby"},
                                                                    {"sort", "sort"}}) {
      // The matched text, e.g. ".orderBy(", contains exactly one of these names. That name maps it
      // to the lowercase op.
      if (m->find(part) != std::string_view::npos) {
        op = name;
        break;
      }
    }
    PropertiesBuilder p;
    p.set_text("op", op);
    ir.nodes.push_back(test_support::plain_node(ir, "node_spark_wide_transform_" + std::to_string(i),
                                                "WideTransform_" + op,
                                                transform::Custom{"spark_wide_transform"}, i, p));
  }
  // Every line with .join( gives a Join node, comment lines included. Its key and broadcast flag
  // come from that same line only.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!join.matches(lines[i])) continue;
    PropertiesBuilder p;
    p.set_optional_text("key_expr", join_key.first(lines[i]));
    p.set_bool("is_broadcast", hint.matches(lines[i]));
    ir.nodes.push_back(test_support::plain_node(ir, "node_spark_join_" + std::to_string(i), "Join",
                                                transform::Custom{"spark_join"}, i, p));
  }
  // parse_i64 accepts -9223372036854775808 but not 9223372036854775808, which renders as null per
  // the Threshold cases.
  if (const auto bytes = threshold.first(code)) {
    PropertiesBuilder p;
    p.set_optional_signed("threshold_bytes", parse_i64(*bytes));
    ir.nodes.push_back(
        test_support::plain_node(ir, "node_spark_broadcast_threshold_0", "BroadcastThresholdConfig",
                                 transform::Custom{"spark_broadcast_threshold_config"}, std::nullopt, p));
  }
  // A writeStream anywhere, even in a comment, creates the query node and marks the pipeline
  // streaming.
  const bool streaming = write_stream.matches(code);
  if (streaming) {
    PropertiesBuilder p;
    // Each flag searches the whole text, comments included, so a commented groupBy still sets
    // has_aggregation.
    p.set_bool("has_checkpoint_location", checkpoint.matches(code));
    p.set_bool("trigger_configured", trigger.matches(code));
    p.set_optional_text("output_mode", output_mode.first(code));
    p.set_bool("has_aggregation", group_by.matches(code));
    p.set_bool("has_watermark", watermark.matches(code));
    ir.nodes.push_back(test_support::plain_node(ir, "node_spark_streaming_query_0", "StreamingQuery",
                                                transform::Custom{"spark_streaming_query"}, std::nullopt, p));
  }
  // Non-overlapping matches are counted over the whole text. In CacheCalls, ".cache" without
  // parentheses misses, giving 1 + 0 + 1 + 2 = 4. With no cache calls at all, unpersist alone adds
  // no node.
  if (const std::size_t calls = cache.count(code)) {
    PropertiesBuilder p;
    p.set_unsigned("cache_call_count", calls);
    p.set_bool("has_unpersist", unpersist.matches(code));
    ir.nodes.push_back(test_support::plain_node(ir, "node_spark_cache_usage_0", "CacheUsage",
                                                transform::Custom{"spark_cache_usage"}, std::nullopt, p));
  }
  // Edges are chained only after every node is in place, so they follow the final node order.
  chain_edges(ir);
  ir.metadata.attributes["framework"] = "spark";
  ir.metadata.attributes["sources"] = std::to_string(sources.count(code));
  ir.metadata.attributes["is_streaming"] = streaming ? "true" : "false";
  return ir;
}

// The vocabulary mixes whole constructs with near misses and edge tokens: overflowing numbers, a
// non-ASCII digit and space, lone "\r", comment marks, a bare "broadcast" and
// "sortWithinPartitions". The helper then parses 4000 random texts from seed 1104.
TEST(SparkParser, AgreesWithThePlainReadingOnRandomTexts) {
  // clang-format off
  const std::vector<std::string_view> vocabulary = {
      "pyspark", "SparkSession", "spark.sql.shuffle.partitions", "\"", "'", ", ", ",", "=", " = ", "400",
      "-1", "-", "18446744073709551616", "9223372036854775808", "\xd9\xa6", "\xe3\x80\x80",
      "autoBroadcastJoinThreshold", ".groupBy(", ".join(", ".distinct(", ".repartition(", ".coalesce(",
      ".orderBy(", ".sort(", ".sortWithinPartitions(", "broadcast(", ".hint(", "broadcast", "on", "on=",
      "condition", "id", "[", "]", ".writeStream", "checkpointLocation", ".trigger(", "outputMode(",
      "append", "Append", "complete", ".withWatermark(", ".cache()", ".cache", ".persist(", ".unpersist(",
      "readStream", "kafka", "socket", "rate", "generate", "(", ")", " ", "\t", "\n", "\r\n", "\r", "#",
      "  # ", "df", "x"};
  // clang-format on
  test_support::expect_agreement_on_random_texts<SparkFrameworkParser>(1104, vocabulary, reference_spark);
}

TEST(SparkParser, HostileInputsNeitherCrashNorHang) {
  std::string line = "import pyspark\n";
  // Five thousand "a.join(on=(" on one line never complete a key or a hint. Parsing must still
  // finish.
  for (int i = 0; i < 5000; ++i) line += "a.join(on=(";
  // Spaces pad the text to exactly ten million bytes before the trailing bare word "broadcast".
  line.append(10'000'000 - line.size(), ' ');
  line += "broadcast";
  auto r = SparkFrameworkParser().parse(line);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(describe(r.value()), (Nodes{kShuffleNull, wide("join", 1), join(1, "false", "null")}));

  // The explicit length keeps the embedded NUL bytes, which a C-string constructor would stop at.
  std::string nul("pyspark\0\na\0.join(b, on='\0')\0.cache()", 37);
  auto with_nul = SparkFrameworkParser().parse(nul);
  ASSERT_TRUE(with_nul.ok());
  // A NUL is not a quote, so the key captured between the quotes is that single NUL byte.
  EXPECT_EQ(describe(with_nul.value()),
            (Nodes{kShuffleNull, wide("join", 1), join(1, "false", "\"" + std::string(1, '\0') + "\""),
                   cache(1, "false")}));

  // Invalid UTF-8 does not make the parse fail; the shuffle, wide and join nodes are still built.
  auto bad = SparkFrameworkParser().parse("pyspark\n\xff.join(on='\xc0\xed\xa0\x80')\n");
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad.value().nodes.size(), 3u);
}

TEST(SparkParser, HundredMegabytesOfJob) {
  const std::string block =
      "    joined = orders.join(customers, on='customer_id')\n"
      "    # totals = joined.groupBy('region').count()\n"
      "    total = sum(value for value in values if value > 10)\n";
  std::string code = "from pyspark.sql import SparkSession\n";
  // Each block has three lines: a join, a commented groupBy that adds no wide node, and a plain
  // line.
  const std::size_t blocks = 100'000'000 / block.size();
  // Reserving once avoids repeated reallocation while the hundred-megabyte text is built.
  code.reserve(code.size() + blocks * block.size());
  for (std::size_t i = 0; i < blocks; ++i) code += block;
  auto r = SparkFrameworkParser().parse(code);
  ASSERT_TRUE(r.ok());
  const PipelineIR& ir = r.value();
  // One shuffle node, plus one wide and one join node for each block's join line.
  ASSERT_EQ(ir.nodes.size(), 1 + 2 * blocks);
  EXPECT_EQ(ir.nodes[blocks].id, "node_spark_wide_transform_" + std::to_string(3 * blocks - 2));
  EXPECT_EQ(ir.nodes.back().id, "node_spark_join_" + std::to_string(3 * blocks - 2));
  // No block contains readStream, kafka, socket or rate, so sources stays 0.
  EXPECT_EQ(ir.metadata.attributes.at("sources"), "0");
}

}  // namespace
}  // namespace dadeduzevov
