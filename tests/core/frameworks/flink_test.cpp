/*
 * Tests the Flink parser from outside: whether it detects Flink code, which nodes, properties,
 * edges and state attributes it builds, and how it copes with very large or malformed input. Most
 * cases go through parse_ok, which appends a "# pyflink" line, and compare describe() strings of
 * every node in order, so one string per node states its kind, id, line and properties. A second
 * implementation, reference_flink, applies each rule as its patterns read, one pattern and one
 * line at a time. A randomized test requires the real parser to build the same graphs as that
 * reference.
 */
#include "core/frameworks/flink.h"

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

// The added sign sits on a line after the whole body, so detection always succeeds and zero-based
// line numbers of the body are unchanged; a failed parse records a failure and yields an empty
// PipelineIR, so the comparison that follows fails as well.
PipelineIR parse_ok(std::string_view body) {
  return test_support::parse_with_sign<FlinkFrameworkParser>(body, "pyflink");
}

// The expected count of ten tracks the parser's pattern list and must change with it; a pattern
// that fails to compile prints its text and RE2's error.
TEST(FlinkParser, EveryPatternCompiles) {
  const auto patterns = FlinkFrameworkParser::patterns();
  EXPECT_EQ(patterns.size(), 10u);
  for (const re2::RE2* re : patterns) EXPECT_TRUE(re->ok()) << re->pattern() << ": " << re->error();
}

TEST(FlinkParser, FailsWithoutPyFlinkSign) {
  // None of the three texts contains either detection word: the empty text, code without them, and
  // "pyflin k" split by a space.
  for (std::string_view code : {"", "env.enable_checkpointing(1000)\n", "pyflin k StreamExecution"}) {
    auto r = FlinkFrameworkParser().parse(code);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(),
              "No Flink DataStream/Table API constructs (pyflink import or "
              "StreamExecutionEnvironment) detected in code");
  }
  // Either word alone is enough, even inside a string literal, so detection is a search for the
  // words in the text and not a check of imports.
  EXPECT_TRUE(FlinkFrameworkParser().parse("env = StreamExecutionEnvironment.get()").ok());
  EXPECT_TRUE(FlinkFrameworkParser().parse("s = 'pyflink'").ok());
}

TEST(FlinkParser, DetectionOnlyGivesAnEmptyGraph) {
  // With only the sign in the text there are no nodes or edges, yet the three attributes are still
  // written; the id is checked only by its length of 36.
  const PipelineIR ir = parse_ok("print(1)");
  EXPECT_EQ(ir.name, "flink_pipeline");
  EXPECT_EQ(ir.id.size(), 36u);
  EXPECT_TRUE(ir.nodes.empty());
  EXPECT_TRUE(ir.edges.empty());
  EXPECT_FALSE(ir.metadata.deployment_config.has_value());
  EXPECT_EQ(ir.metadata.attributes,
            (std::map<std::string, std::string>{
                {"framework", "flink"}, {"has_state", "false"}, {"stateful_operator_count", "0"}}));
}

TEST(FlinkParser, GenerateId) {
  // The kind is lowercased and framed as "node_<kind>_<number>"; the second case shows a space
  // turned into an underscore while a tab stays, and the third shows UINT64_MAX printed with all
  // twenty digits.
  EXPECT_EQ(FlinkFrameworkParser::generate_id("flink_keyed_state", 12), "node_flink_keyed_state_12");
  EXPECT_EQ(FlinkFrameworkParser::generate_id("My Kind\tX", 0), "node_my_kind\tx_0");
  EXPECT_EQ(FlinkFrameworkParser::generate_id("\xc4\xb0", UINT64_MAX), "node_i\xcc\x87_18446744073709551615");
}

// One table row: nodes holds the expected describe() strings in node order, and an empty list
// means the body must yield no node at all.
struct Case {
  std::string_view name;
  std::string_view body;
  Nodes nodes;
};

// gtest calls this to print a parameter in failure messages, so a failing row shows its name and
// not the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FlinkCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(FlinkCaseTest, BuildsTheseNodes) {
  // Comparing whole lists makes order, count and every property of every node part of each
  // expectation.
  const PipelineIR ir = parse_ok(GetParam().body);
  EXPECT_EQ(describe(ir), GetParam().nodes);
}

// Checkpoint and backend ids always end in _0 because at most one node of each is built; these
// prefixes end at "@", and each row appends the line.
const std::string kCheckpoint = "CheckpointConfig node_flink_checkpoint_config_0 @";
const std::string kBackend = "StateBackend node_flink_state_backend_0 @";
// The watermark node never carries a line, hence "@-", and the prefix stops at the bound so each
// row appends its value or null.
const std::string kWatermark = "WatermarkStrategy node_flink_watermark_0 @- out_of_orderness_sec=";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Checkpoint, FlinkCaseTest,
    ::testing::Values(
        Case{"IntervalAlone", "x = 1\nenv.enable_checkpointing(60000)",
             {kCheckpoint + "1 interval_ms=60000 min_pause_ms=null mode=null timeout_ms=null"}},
        Case{"EverySetting",
             "env.enable_checkpointing(1000, CheckpointingMode.AT_LEAST_ONCE)\n"
             "c.set_checkpoint_timeout( 120000 )\nc.set_min_pause_between_checkpoints(\t500)",
             {kCheckpoint + "0 interval_ms=1000 min_pause_ms=500 mode=\"AT_LEAST_ONCE\" timeout_ms=120000"}},
        Case{"SettingsWithoutEnablingGiveNothing",
             "CheckpointingMode.EXACTLY_ONCE\nc.set_checkpoint_timeout(5)", {}},
        Case{"NumberOnTheNextLineHasNoLine", "env.enable_checkpointing(\n    60000)",
             {kCheckpoint + "- interval_ms=60000 min_pause_ms=null mode=null timeout_ms=null"}},
        // The value comes from the first match of the text, the line from the first line that matches.
        Case{"ValueAndLineFromDifferentCalls",
             "env.enable_checkpointing(\r\n5)\r\n# env.enable_checkpointing(7)",
             {kCheckpoint + "2 interval_ms=5 min_pause_ms=null mode=null timeout_ms=null"}},
        Case{"FirstCallWithANumberWins", "enable_checkpointing(interval)\nenable_checkpointing( 9 )",
             {kCheckpoint + "1 interval_ms=9 min_pause_ms=null mode=null timeout_ms=null"}},
        Case{"NumbersBeyond64BitsAreNull",
             "enable_checkpointing(99999999999999999999)\nset_checkpoint_timeout(18446744073709551616)",
             {kCheckpoint + "0 interval_ms=null min_pause_ms=null mode=null timeout_ms=null"}},
        // U+3000 is white space; Arabic-Indic digits are digits but not numbers we read.
        Case{"UnicodeSpaceAndDigits",
             "enable_checkpointing(\xe3\x80\x80" "250)\nset_min_pause_between_checkpoints(\xd9\xa6\xd9\xa0)\n"
             "set_checkpoint_timeout(6\xd9\xa0)",
             {kCheckpoint + "0 interval_ms=250 min_pause_ms=null mode=null timeout_ms=null"}},
        Case{"ModeIsCaseSensitive", "enable_checkpointing(1)\nCheckpointingMode.exactly_once",
             {kCheckpoint + "0 interval_ms=1 min_pause_ms=null mode=null timeout_ms=null"}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    StateBackend, FlinkCaseTest,
    ::testing::Values(
        Case{"EmbeddedIncremental", "env.set_state_backend(EmbeddedRocksDBStateBackend(True))",
             {kBackend + "0 backend=\"EmbeddedRocksDBStateBackend\" incremental=true"}},
        Case{"PathForm", "\nb = RocksDBStateBackend(checkpoint_dir, False)",
             {kBackend + "1 backend=\"RocksDBStateBackend\" incremental=false"}},
        Case{"PathOnly", "b = RocksDBStateBackend(checkpoint_dir)",
             {kBackend + "0 backend=\"RocksDBStateBackend\" incremental=null"}},
        Case{"LowerCaseFlagAcrossLines", "b = RocksDBStateBackend(\n  true )",
             {kBackend + "0 backend=\"RocksDBStateBackend\" incremental=true"}},
        Case{"FlagFormBeforePathForm", "RocksDBStateBackend(p, False)\nRocksDBStateBackend(True)",
             {kBackend + "0 backend=\"RocksDBStateBackend\" incremental=true"}},
        Case{"NonRocksDbNeverIncremental", "HashMapStateBackend()\nRocksDBStateBackend(True)",
             {kBackend + "0 backend=\"HashMapStateBackend\" incremental=null"}},
        Case{"FirstInTextWins", "# MyStateBackend\nx = 1; FsStateBackend(p)\nMemoryStateBackend()",
             {kBackend + "1 backend=\"FsStateBackend\" incremental=null"}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    KeyBy, FlinkCaseTest,
    ::testing::Values(
        Case{"LambdaOnLine12", "\n\n\n\n\n\n\n\n\n\n\n\nds.key_by(lambda r: r.user_id)",
             {"KeyBy node_flink_keyed_state_12 @12 key_expr=\"lambda r: r.user_id\""}},
        Case{"CommentLineSkipped", "  # ds.key_by(k)", {}},
        Case{"EmptyKeysAreNull", "a.key_by()\nb.key_by(  )",
             {"KeyBy node_flink_keyed_state_0 @0 key_expr=null",
              "KeyBy node_flink_keyed_state_1 @1 key_expr=null"}},
        Case{"CaptureEndsAtFirstParen", "ds.key_by(lambda x: (x[0], x[1]))",
             {"KeyBy node_flink_keyed_state_0 @0 key_expr=\"lambda x: (x[0], x[1]\""}},
        Case{"FirstCallOfALineOnly", "ds.key_by(a).key_by(b)",
             {"KeyBy node_flink_keyed_state_0 @0 key_expr=\"a\""}},
        Case{"NoClosingParenOnTheLine", "ds.key_by(a\n).key_by(b)",
             {"KeyBy node_flink_keyed_state_1 @1 key_expr=\"b\""}},
        Case{"UnicodeWhiteSpaceTrimmed", "ds.key_by(\xc2\xa0k\xe2\x80\x83)",
             {"KeyBy node_flink_keyed_state_0 @0 key_expr=\"k\""}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Watermark, FlinkCaseTest,
    ::testing::Values(
        Case{"Monotonous", "WatermarkStrategy.for_monotonous_timestamps()",
             {kWatermark + "null strategy=\"monotonous\""}},
        Case{"MonotonousCamelCase", "forMonotonousTimestamps()", {kWatermark + "null strategy=\"monotonous\""}},
        Case{"Bounded", "for_bounded_out_of_orderness(Duration.of_seconds(5))",
             {kWatermark + "5 strategy=\"bounded_out_of_orderness\""}},
        Case{"BoundedJava", "forBoundedOutOfOrderness( Duration.ofSeconds( 10 ))",
             {kWatermark + "10 strategy=\"bounded_out_of_orderness\""}},
        Case{"SnakeCaseWinsWhereverItStands",
             "forBoundedOutOfOrderness(Duration.ofSeconds(10))\n"
             "for_bounded_out_of_orderness(Duration.of_seconds(99999999999999999999))",
             {kWatermark + "null strategy=\"bounded_out_of_orderness\""}},
        Case{"BoundedBeatsMonotonous",
             "for_monotonous_timestamps()\nforBoundedOutOfOrderness(\nDuration.ofSeconds(\n3))",
             {kWatermark + "3 strategy=\"bounded_out_of_orderness\""}},
        Case{"MillisIsNoBound", "for_bounded_out_of_orderness(Duration.of_millis(500))", {}},
        Case{"MillisThenMonotonous",
             "for_bounded_out_of_orderness(Duration.of_millis(500))\nfor_monotonous_timestamps()",
             {kWatermark + "null strategy=\"monotonous\""}}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Windows, FlinkCaseTest,
    ::testing::Values(
        Case{"TumblingSeconds", "w = TumblingEventTimeWindows.of(Time.seconds(10))",
             {"Window node_flink_window_0 @0 tumbling/10 time_domain=\"event\""}},
        Case{"SecondsWinOverMinutes", "SlidingProcessingTimeWindows.of(Time.minutes(5), Time.seconds(30))",
             {"Window node_flink_window_0 @0 sliding/30 time_domain=\"processing\""}},
        Case{"SessionMinutes", "EventTimeSessionWindows.with_gap(Time.minutes(15))",
             {"Window node_flink_window_0 @0 session/900 time_domain=\"event\""}},
        Case{"ProcessingSession", "ProcessingTimeSessionWindows.with_gap(gap)",
             {"Window node_flink_window_0 @0 session/- time_domain=\"processing\""}},
        Case{"BareSessionWindowsIsEventTime", "SessionWindows.with_gap(Time.seconds( 7 ))",
             {"Window node_flink_window_0 @0 session/7 time_domain=\"event\""}},
        Case{"MillisecondsGiveNoDuration", "TumblingEventTimeWindows.of(Time.milliseconds(500))",
             {"Window node_flink_window_0 @0 tumbling/- time_domain=\"event\""}},
        Case{"LeftmostAssignerOfTheLine",
             "x(TumblingProcessingTimeWindows, SlidingEventTimeWindows)",
             {"Window node_flink_window_0 @0 tumbling/- time_domain=\"processing\""}},
        Case{"CommentLineCountsButNotTheNextLine", "# TumblingEventTimeWindows.of(\nTime.seconds(10))",
             {"Window node_flink_window_0 @0 tumbling/- time_domain=\"event\""}},
        Case{"UnparsedSecondsFallToMinutes",
             "SessionWindows(Time.seconds(99999999999999999999), Time.minutes(2))\n"
             "SessionWindows(Time.seconds(\xd9\xa6), Time.minutes(1))",
             {"Window node_flink_window_0 @0 session/120 time_domain=\"event\"",
              "Window node_flink_window_1 @1 session/60 time_domain=\"event\""}},
        Case{"MinutesBeyondRangeGiveNoDuration",
             "SessionWindows(Time.minutes(307445734561825861))\n"
             "SessionWindows(Time.minutes(307445734561825860))",
             {"Window node_flink_window_0 @0 session/- time_domain=\"event\"",
              "Window node_flink_window_1 @1 session/18446744073709551600 time_domain=\"event\""}},
        Case{"WindowsWordWithoutAssigner", "MyWindows()\nTumblingEventTimeWindows",
             {"Window node_flink_window_1 @1 tumbling/- time_domain=\"event\""}}));
// clang-format on

// Node order is fixed by kind, not by where things stand in the text.
TEST(FlinkParser, NodeOrderIdsAndEdges) {
  // Six CRLF lines with zero-based indexes 0 to 5, index 2 empty; things of different kinds sit on
  // different lines so that ordering by kind and ordering by position give different results.
  const PipelineIR ir = parse_ok(
      "w = ds.key_by(k).window(TumblingEventTimeWindows.of(Time.seconds(1)))\r\n"
      "env.set_state_backend(HashMapStateBackend())\r\n"
      "\r\n"
      "ws = WatermarkStrategy.for_monotonous_timestamps()\r\n"
      "env.enable_checkpointing(500)\r\n"
      "ds.key_by(lambda v: v[0])\r\n");
  EXPECT_EQ(describe(ir),
            (Nodes{kCheckpoint + "4 interval_ms=500 min_pause_ms=null mode=null timeout_ms=null",
                   kBackend + "1 backend=\"HashMapStateBackend\" incremental=null",
                   "KeyBy node_flink_keyed_state_0 @0 key_expr=\"k\"",
                   "KeyBy node_flink_keyed_state_5 @5 key_expr=\"lambda v: v[0]\"",
                   kWatermark + "null strategy=\"monotonous\"",
                   "Window node_flink_window_0 @0 tumbling/1 time_domain=\"event\""}));
  // Five edges for six nodes, the first from node 0 to node 1 and the last from node 4 to node 5,
  // matching a chain through the nodes in their final order.
  ASSERT_EQ(ir.edges.size(), 5u);
  EXPECT_EQ(ir.edges[0].from, "node_flink_checkpoint_config_0");
  EXPECT_EQ(ir.edges[0].to, "node_flink_state_backend_0");
  EXPECT_EQ(ir.edges[4].from, "node_flink_watermark_0");
  EXPECT_EQ(ir.edges[4].to, "node_flink_window_0");
  EXPECT_EQ(pcollection_label(4), "pcol_4");
  // No node gets inputs or annotations; only KeyBy and Window nodes name an output stream, as the
  // next checks show.
  for (const TransformNode& node : ir.nodes) {
    EXPECT_TRUE(node.inputs.empty());
    EXPECT_TRUE(node.annotations.empty());
  }
  EXPECT_EQ(test_support::texts(ir.nodes[2].outputs), std::vector<std::string>{"keyed_stream"});
  EXPECT_EQ(test_support::texts(ir.nodes[5].outputs), std::vector<std::string>{"windowed_stream"});
  EXPECT_TRUE(ir.nodes[0].outputs.empty());
  // KeyBy nodes carry a Custom type holding their kind text, while Window nodes carry a Windowing
  // whose fields not set by the parser render as None.
  EXPECT_EQ(debug_text(ir.nodes[2].node_type), "Custom(\"flink_keyed_state\")");
  EXPECT_EQ(debug_text(ir.nodes[5].node_type),
            "Windowing { window_type: \"tumbling\", duration_sec: Some(1), trigger: None, "
            "allowed_lateness_sec: None, accumulation_mode: None }");
}

// The analyzers read properties through typed lookups; the types written must be theirs.
TEST(FlinkParser, PropertiesReadBackThroughTypedLookups) {
  // One line each for checkpoint, backend and watermark; the number 3601 checks that seconds are
  // stored as a plain count and not converted.
  const PipelineIR ir = parse_ok(
      "env.enable_checkpointing(60000, CheckpointingMode.EXACTLY_ONCE)\n"
      "EmbeddedRocksDBStateBackend(False)\n"
      "for_bounded_out_of_orderness(Duration.of_seconds(3601))\n");
  const TransformNode* checkpoint = first_custom_node(ir, "flink_checkpoint_config");
  ASSERT_NE(checkpoint, nullptr);
  // get_count reads only unsigned integers, so a value stored as text or as a signed number would
  // not read back here.
  EXPECT_EQ(checkpoint->properties.get_count("interval_ms"), 60000u);
  EXPECT_EQ(checkpoint->properties.get_text("mode"), "EXACTLY_ONCE");
  // A property written as null reads back as nullopt through a typed lookup.
  EXPECT_EQ(checkpoint->properties.get_count("timeout_ms"), std::nullopt);
  const TransformNode* backend = first_custom_node(ir, "flink_state_backend");
  ASSERT_NE(backend, nullptr);
  // Explicit False must read back as false, not as missing, so the flag is stored as a JSON
  // boolean.
  EXPECT_EQ(backend->properties.get_flag("incremental"), false);
  EXPECT_EQ(backend->properties.get_text("backend"), "EmbeddedRocksDBStateBackend");
  EXPECT_EQ(first_custom_node(ir, "flink_watermark")->properties.get_count("out_of_orderness_sec"), 3601u);
}

// Expected text of the two metadata attributes for one body.
struct StateCase {
  std::string_view body;
  std::string_view has_state;
  std::string_view count;
};

class FlinkStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(FlinkStateTest, CountsStatefulOperators) {
  const PipelineIR ir = parse_ok(GetParam().body);
  // at() throws when an attribute is absent, which gtest reports as a failure of this test.
  EXPECT_EQ(ir.metadata.attributes.at("has_state"), GetParam().has_state) << GetParam().body;
  EXPECT_EQ(ir.metadata.attributes.at("stateful_operator_count"), GetParam().count) << GetParam().body;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Attributes, FlinkStateTest,
    ::testing::Values(StateCase{"ds.key_by(lambda r: r.k)", "true", "0"},
                      StateCase{"# ValueStateDescriptor('v', Types.INT())", "true", "1"},
                      StateCase{"Timers", "false", "0"},
                      StateCase{"Timer", "true", "1"},
                      StateCase{"ctx.TimerService()", "true", "1"},
                      StateCase{"TimerServiceTimer Timer_ Timer1 Timer\xc3\xa9 Timer(", "true", "3"},
                      StateCase{"KeyedProcessFunctionValueState ProcessWindowFunction", "true", "3"},
                      StateCase{"ListState MapState ReducingState AggregatingState", "true", "4"},
                      StateCase{"# ds.key_by(k)", "false", "0"}));
// clang-format on

// The parser as its rules read, one pattern and one line at a time, for
// comparison with the real one on random texts.
std::optional<PipelineIR> reference_flink(std::string_view code) {
  using test_support::Pattern;
  // Both words are searched anywhere in the text, comments and string literals included.
  static const Pattern detect(R"(pyflink|StreamExecutionEnvironment)");
  // TimerService is listed before Timer; the row "TimerServiceTimer Timer_ Timer1 ..." expecting a
  // count of 3 relies on TimerService being matched as one operator rather than as Timer followed
  // by a word character.
  static const Pattern stateful(
      R"(KeyedProcessFunction|ProcessWindowFunction|ValueState|ListState|MapState|ReducingState|)"
      R"(AggregatingState|TimerService|Timer)");
  // The capture stops at the first ")", so a key with nested parentheses is cut, as the
  // CaptureEndsAtFirstParen row shows, and a call without its closing parenthesis on the same line
  // yields no match.
  static const Pattern key_by(R"(\.key_by\(([^)]*)\))");
  // Only digits directly after optional white space count, so enable_checkpointing(interval) does
  // not match and the search moves on to the next call in the text.
  static const Pattern checkpointing(R"(enable_checkpointing\(\s*(\d+))");
  static const Pattern mode(R"(CheckpointingMode\.(EXACTLY_ONCE|AT_LEAST_ONCE))");
  static const Pattern timeout(R"(set_checkpoint_timeout\(\s*(\d+))");
  static const Pattern pause(R"(set_min_pause_between_checkpoints\(\s*(\d+))");
  static const Pattern backend(
      R"(EmbeddedRocksDBStateBackend|RocksDBStateBackend|HashMapStateBackend|MemoryStateBackend|FsStateBackend)");
  // The flag form alone and the path-then-flag form are separate patterns; both are searched over
  // the whole text, not tied to the backend occurrence that named the node.
  static const Pattern incremental(R"(RocksDBStateBackend\(\s*(True|False|true|false)\s*\))");
  static const Pattern path_incremental(R"(RocksDBStateBackend\([^,)]*,\s*(True|False|true|false)\s*\))");
  static const Pattern bounded(R"(for_bounded_out_of_orderness\(\s*Duration\.of_seconds\(\s*(\d+))");
  static const Pattern bounded_java(R"(forBoundedOutOfOrderness\(\s*Duration\.ofSeconds\(\s*(\d+))");
  static const Pattern monotonous(R"(for_monotonous_timestamps\(|forMonotonousTimestamps\()");
  static const Pattern assigner(
      R"(TumblingEventTimeWindows|SlidingEventTimeWindows|EventTimeSessionWindows|)"
      R"(TumblingProcessingTimeWindows|SlidingProcessingTimeWindows|ProcessingTimeSessionWindows|SessionWindows)");
  static const Pattern seconds(R"(Time\.seconds\(\s*(\d+))");
  static const Pattern minutes(R"(Time\.minutes\(\s*(\d+))");

  // Returning nullopt stands for the parser's detection failure.
  if (!detect.matches(code)) return std::nullopt;
  PipelineIR ir = PipelineIR::create("flink_pipeline");
  const std::vector<std::string_view> lines = test_support::plain_lines(code);
  // Turns an optional capture into a number; a missing capture, or digits that parse_u64 rejects
  // such as values beyond 64 bits, give nullopt, which becomes a JSON null.
  const auto number = [](std::optional<std::string_view> digits) {
    return digits ? parse_u64(*digits) : std::nullopt;
  };
  // No interval means no checkpoint node at all, even when mode, timeout or pause settings appear,
  // as the SettingsWithoutEnablingGiveNothing row shows.
  if (const auto interval = checkpointing.first(code)) {
    PropertiesBuilder p;
    p.set_optional_unsigned("interval_ms", parse_u64(*interval));
    p.set_optional_text("mode", mode.first(code));
    p.set_optional_unsigned("timeout_ms", number(timeout.first(code)));
    p.set_optional_unsigned("min_pause_ms", number(pause.first(code)));
    // The line is the first line on which the pattern matches within that line alone; a call whose
    // number sits on the next line therefore gives no line, or the line of a later call even in a
    // comment, as in ValueAndLineFromDifferentCalls.
    ir.nodes.push_back(test_support::plain_node(ir, "node_flink_checkpoint_config_0", "CheckpointConfig",
                                                transform::Custom{"flink_checkpoint_config"},
                                                test_support::plain_first_line(lines, checkpointing), p));
  }
  if (const auto name = backend.first(code, 0)) {
    PropertiesBuilder p;
    p.set_text("backend", *name);
    std::optional<bool> flag;
    // Only RocksDB names consult the flag, so HashMapStateBackend gives null even when
    // RocksDBStateBackend(True) follows.
    if (name->find("RocksDB") != std::string_view::npos) {
      auto word = incremental.first(code);
      // The flag form is tried first over the whole text, so RocksDBStateBackend(True) on a later
      // line beats an earlier path form with False.
      if (!word) word = path_incremental.first(code);
      if (word) flag = *word == "True" || *word == "true";
    }
    p.set_optional_bool("incremental", flag);
    ir.nodes.push_back(test_support::plain_node(ir, "node_flink_state_backend_0", "StateBackend",
                                                transform::Custom{"flink_state_backend"},
                                                test_support::plain_first_line(lines, backend), p));
  }
  std::size_t keyed = 0;
  // Every line is scanned separately and yields at most one KeyBy, from its first call, and the
  // node id takes the line index, so ids stay unique.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Commented lines are skipped here, unlike window assigners and stateful words, which are
    // found in comments as well.
    if (test_support::plain_is_comment(lines[i])) continue;
    const auto key = key_by.first(lines[i]);
    if (!key) continue;
    const std::string_view trimmed = trim(*key);
    PropertiesBuilder p;
    // An empty or white-space-only key, Unicode spaces included, becomes null rather than an empty
    // string.
    p.set_optional_text("key_expr", trimmed.empty() ? std::nullopt : std::optional(trimmed));
    ir.nodes.push_back(test_support::plain_node(ir, "node_flink_keyed_state_" + std::to_string(i), "KeyBy",
                                                transform::Custom{"flink_keyed_state"}, i, p,
                                                {"keyed_stream"}));
    // This count only makes has_state true; it is never added to stateful_operator_count.
    ++keyed;
  }
  std::optional<std::string> strategy;
  std::optional<std::uint64_t> bound;
  // Precedence: a snake_case bound anywhere, then the camelCase bound, then monotonous. A matching
  // snake_case call with an unreadable number still wins and leaves the bound null, without
  // consulting the camelCase call.
  if (const auto s = bounded.first(code)) {
    strategy = "bounded_out_of_orderness";
    bound = parse_u64(*s);
  } else if (const auto j = bounded_java.first(code)) {
    strategy = "bounded_out_of_orderness";
    bound = parse_u64(*j);
  } else if (monotonous.matches(code)) {
    strategy = "monotonous";
  }
  if (strategy) {
    PropertiesBuilder p;
    p.set_text("strategy", *strategy);
    p.set_optional_unsigned("out_of_orderness_sec", bound);
    // This node gets no line number, so it describes as "@-".
    ir.nodes.push_back(test_support::plain_node(ir, "node_flink_watermark_0", "WatermarkStrategy",
                                                transform::Custom{"flink_watermark"}, std::nullopt, p));
  }
  // Unlike KeyBy, this loop keeps commented lines, giving one Window per line that names an
  // assigner.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Group 0 is the whole match, the leftmost assigner on the line; bare SessionWindows stands
    // last so longer names containing it are preferred.
    const auto m = assigner.first(lines[i], 0);
    if (!m) continue;
    transform::Windowing w;
    const auto has = [&](std::string_view part) { return m->find(part) != std::string_view::npos; };
    // The type comes from substrings of the matched name: "Sliding", then "Session", else
    // tumbling; a bare SessionWindows is therefore a session window in the event time domain.
    w.window_type = has("Sliding")   ? KeptText("sliding")
                    : has("Session") ? KeptText("session")
                                     : KeptText("tumbling");
    // Seconds are preferred even when minutes come first on the line: Time.minutes(5),
    // Time.seconds(30) gives 30.
    w.duration_sec = number(seconds.first(lines[i]));
    if (!w.duration_sec) {
      const auto mins = number(minutes.first(lines[i]));
      // Minutes serve only when no readable seconds exist; 15 minutes gives 900. The limit keeps
      // the product within 64 bits: 307445734561825860 minutes gives 18446744073709551600, while
      // one more minute gives no duration.
      if (mins && *mins <= UINT64_MAX / 60) w.duration_sec = *mins * 60;
    }
    PropertiesBuilder p;
    p.set_text("time_domain", has("ProcessingTime") ? "processing" : "event");
    ir.nodes.push_back(test_support::plain_node(ir, "node_flink_window_" + std::to_string(i), "Window",
                                                std::move(w), i, p, {"windowed_stream"}));
  }
  // Edges are built only after all nodes, so they follow the node order by kind.
  chain_edges(ir);
  // Timer\b: a "Timer" that a word character follows is no match there.
  const std::size_t operators = stateful.count(code, [&](std::size_t pos, std::string_view m) {
    return m != "Timer" || frameworks::word_ends_at(code, pos + m.size());
  });
  ir.metadata.attributes["framework"] = "flink";
  // has_state is true when any stateful word or any KeyBy was found.
  ir.metadata.attributes["has_state"] = operators > 0 || keyed > 0 ? "true" : "false";
  ir.metadata.attributes["stateful_operator_count"] = std::to_string(operators);
  return ir;
}

// The vocabulary holds pieces of every pattern, numbers at the 64-bit and minutes limits, assorted
// line breaks and white space, comment markers and word-boundary cases; texts assembled from it
// with seed 1103 are parsed by both implementations.
TEST(FlinkParser, AgreesWithThePlainReadingOnRandomTexts) {
  // clang-format off
  const std::vector<std::string_view> vocabulary = {
      "pyflink", "StreamExecutionEnvironment", "enable_checkpointing(", "set_checkpoint_timeout(",
      "set_min_pause_between_checkpoints(", "CheckpointingMode.", "EXACTLY_ONCE", "AT_LEAST_ONCE",
      "EmbeddedRocksDBStateBackend", "RocksDBStateBackend", "RocksDBStateBackend(", "HashMapStateBackend()",
      "FsStateBackend", "MemoryStateBackend", "True", "false", ", ", "path", "(", ")", ".key_by(",
      "lambda r: r.k", "for_bounded_out_of_orderness(", "forBoundedOutOfOrderness(", "Duration.of_seconds(",
      "Duration.ofSeconds(", "for_monotonous_timestamps(", "forMonotonousTimestamps(",
      "TumblingEventTimeWindows", "SlidingProcessingTimeWindows", "EventTimeSessionWindows",
      "ProcessingTimeSessionWindows", "SessionWindows", "Windows", "Time.seconds(", "Time.minutes(", "5",
      "60000", "99999999999999999999", "307445734561825861", "\xd9\xa6", "\xe3\x80\x80", " ", "\t", "\n",
      "\r\n", "\r", "#", "  # ", "Timer", "Timers", "TimerService", "ValueState", "Descriptor", "\xc3\xa9",
      "_", "KeyedProcessFunction", "ListState", "x"};
  // clang-format on
  test_support::expect_agreement_on_random_texts<FlinkFrameworkParser>(1103, vocabulary, reference_flink);
}

TEST(FlinkParser, HostileInputsNeitherCrashNorHang) {
  // Thousands of unclosed calls on one 10 MB line.
  std::string line = "import pyflink\n";
  // Five thousand "ds.key_by(x" calls with no closing parenthesis on one line padded to 10 MB; the
  // key_by pattern needs a ")", so none yields a node.
  for (int i = 0; i < 5000; ++i) line += "ds.key_by(x";
  line.append(10'000'000 - line.size(), ' ');
  // enable_checkpointing( followed by 100,000 spaces and no digit builds no checkpoint node, while
  // the Timer before it ends at a space and counts once.
  line += "Timer enable_checkpointing(";
  line.append(100'000, ' ');
  auto r = FlinkFrameworkParser().parse(line);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().nodes.empty());
  EXPECT_EQ(r.value().metadata.attributes.at("stateful_operator_count"), "1");

  std::string nul("pyflink\0\nds.key_by(\0k\0)\0TumblingEventTimeWindows\0", 50);
  auto with_nul = FlinkFrameworkParser().parse(nul);
  ASSERT_TRUE(with_nul.ok());
  // The key capture keeps its NUL bytes, since trimming removes only white space.
  EXPECT_EQ(describe(with_nul.value()),
            (Nodes{"KeyBy node_flink_keyed_state_1 @1 key_expr=\"" + std::string("\0k\0", 3) + "\"",
                   "Window node_flink_window_1 @1 tumbling/- time_domain=\"event\""}));

  // Bytes that are not valid UTF-8 must not stop parsing: the key_by line still yields one node,
  // and the Timer followed by such bytes still counts as one operator.
  std::string invalid = "pyflink\n\xff.key_by(\xc0)\nTimer\xed\xa0\x80\n";
  auto bad = FlinkFrameworkParser().parse(invalid);
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad.value().nodes.size(), 1u);
  EXPECT_EQ(bad.value().metadata.attributes.at("stateful_operator_count"), "1");
}

TEST(FlinkParser, HundredMegabytesOfJob) {
  // Each three-line block gives one KeyBy from its first line and one Window from its commented
  // second line; the third line matches nothing.
  const std::string block =
      "    ds = env.from_collection(data).key_by(lambda r: r.user_id)\n"
      "    # a comment about TumblingEventTimeWindows.of(Time.seconds(10))\n"
      "    total = sum(value for value in values if value > 10)\n";
  std::string code = "from pyflink.datastream import StreamExecutionEnvironment\n";
  // About 100 MB in total; reserving first keeps the build of the text from reallocating
  // repeatedly.
  const std::size_t blocks = 100'000'000 / block.size();
  code.reserve(code.size() + blocks * block.size());
  for (std::size_t i = 0; i < blocks; ++i) code += block;
  auto r = FlinkFrameworkParser().parse(code);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().nodes.size(), 2 * blocks);
  EXPECT_EQ(r.value().nodes.back().id, "node_flink_window_" + std::to_string(3 * blocks - 1));
  // Chaining 2 * blocks nodes gives one edge fewer.
  EXPECT_EQ(r.value().edges.size(), 2 * blocks - 1);
}

}  // namespace
}  // namespace dadeduzevov
