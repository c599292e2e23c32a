/*
 * Tests the Beam pipeline parser, which turns Python source text into a PipelineIR of transform
 * nodes joined by edges. parse_ok puts the import line in front of each body, because parsing
 * fails without it. The tests check node kinds through their debug text, along with names, ids,
 * outputs, line numbers and edges. A parameterised suite covers one source line per case, and a
 * single line that fires every check shows the order in which the checks run. reference_beam
 * restates the rules with RE2 and substring searches, so that texts built from a fixed vocabulary
 * can be compared with the real parser. A last test feeds embedded NUL bytes, a
 * ten-million-character line and invalid UTF-8.
 */
#include "core/parser/beam.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

#include "core/support/numbers.h"
#include "core/support/unicode.h"
#include "tests/core/frameworks/reference.h"

namespace dadeduzevov {
namespace {

constexpr std::string_view kImport = "import apache_beam as beam\n";

// A failed parse is recorded as a non-fatal failure carrying the parser's message, and an empty
// PipelineIR comes back so the caller's checks run on it instead of reading a missing value;
// with_import=false parses the body exactly as written.
PipelineIR parse_ok(std::string_view body, bool with_import = true) {
  std::string code = with_import ? std::string(kImport) : std::string();
  code += body;
  auto r = BeamPipelineParser().parse(code);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
  return r.ok() ? std::move(r).value() : PipelineIR{};
}

// Node kinds as the debug text of each node_type variant, in node order, so a whole expected list,
// field values included, can be compared in one check.
std::vector<std::string> debug_texts(const PipelineIR& ir) {
  std::vector<std::string> out;
  for (const auto& n : ir.nodes) out.push_back(debug_text(n.node_type));
  return out;
}

// The import check comes before any transform is looked for, so transforms alone still fail with
// this exact message, and a cut-off prefix of the import text is not enough.
TEST(BeamParser, FailsWithoutImportEvenWithTransforms) {
  auto r = BeamPipelineParser().parse("p | beam.ParDo(Fn())\np | beam.GroupByKey()\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "No Apache Beam imports detected in code");
  EXPECT_FALSE(BeamPipelineParser().parse("").ok());
  EXPECT_FALSE(BeamPipelineParser().parse("import apache_bea").ok());
}

// The import is searched over the whole raw text, before lines are split or comment lines skipped,
// so an import inside a comment counts; the from-import form passes as well.
TEST(BeamParser, ImportInACommentCountsAndFromImportToo) {
  EXPECT_TRUE(BeamPipelineParser().parse("# import apache_beam\n").ok());
  EXPECT_TRUE(BeamPipelineParser().parse("from apache_beam import io").ok());
}

// The pipeline name is fixed, and an import with nothing after it gives an empty graph rather than
// a failure.
TEST(BeamParser, ImportOnlyGivesEmptyGraph) {
  const PipelineIR ir = parse_ok("", true);
  EXPECT_EQ(ir.name, "beam_pipeline");
  EXPECT_TRUE(ir.nodes.empty());
  EXPECT_TRUE(ir.edges.empty());
}

TEST(BeamParser, LineNumbersCountBlankAndCommentLinesAndCrlf) {
  // Line numbers are zero-based indices over every line, with the import line as 0. The CRLF
  // break, the comment line and the whitespace-only line take 1 to 3, so the transform lands on 4.
  // A CRLF ends one line, not two, and the commented ParDo gives no node.
  const PipelineIR ir = parse_ok("\r\n# beam.ParDo(X())\r\n   \r\nx = p | beam.GroupByKey()\r\n", true);
  ASSERT_EQ(ir.nodes.size(), 1u);
  EXPECT_EQ(ir.nodes[0].line_number, 4u);
  EXPECT_EQ(ir.nodes[0].name, "GroupByKey");
}

TEST(BeamParser, GroupByKeyAlsoFiresInsideCoGroupByKey) {
  // The GroupByKey pattern also matches inside CoGroupByKey, so one call yields two nodes. The
  // GroupByKey check runs first, and its key is the empty text between "(" and ")", which gives
  // Some("") rather than None.
  const PipelineIR ir = parse_ok("grouped = pairs | beam.CoGroupByKey()\n");
  EXPECT_EQ(debug_texts(ir), (std::vector<std::string>{"GroupByKey { key_expr: Some(\"\") }",
                                                       "CoGroupByKey { key_expr: None }"}));
  EXPECT_EQ(test_support::texts(ir.nodes[0].outputs), std::vector<std::string>{"grouped_data"});
  EXPECT_EQ(test_support::texts(ir.nodes[1].outputs), std::vector<std::string>{"cogrouped_data"});
  // Consecutive nodes are chained even when they come from the same source line.
  ASSERT_EQ(ir.edges.size(), 1u);
  EXPECT_EQ(ir.edges[0].from, "node_groupbykey");
  EXPECT_EQ(ir.edges[0].to, "node_cogroupbykey");
}

TEST(BeamParser, RepeatedIdentifiersAndTheirEdges) {
  // Ids come from the name alone and are not made unique, so both GroupByKey lines share
  // node_groupbykey and the first edge runs from that id to itself.
  const PipelineIR ir =
      parse_ok("a | beam.GroupByKey()\nb | beam.GroupByKey()\nc | beam.io.WriteToText(o)\n");
  ASSERT_EQ(ir.nodes.size(), 3u);
  EXPECT_EQ(ir.nodes[0].id, "node_groupbykey");
  EXPECT_EQ(ir.nodes[1].id, "node_groupbykey");
  ASSERT_EQ(ir.edges.size(), 2u);
  EXPECT_EQ(ir.edges[0].from, "node_groupbykey");
  EXPECT_EQ(ir.edges[0].to, "node_groupbykey");
  EXPECT_EQ(ir.edges[1].to, "node_sink");
  EXPECT_EQ(pcollection_label(1), "pcol_1");
  // Both edges start at the shared id, and the downstream lookup is expected to report three
  // entries for it.
  EXPECT_EQ(ir.get_downstream_nodes("node_groupbykey").size(), 3u);
}

// One parameterised case: a single source line, the expected node kinds in node order with field
// values, and the matching node names; empty lists mean the line must give no nodes.
struct LineCase {
  std::string_view line;
  std::vector<std::string> types;  // debug texts, in node order
  std::vector<std::string> names;
};

class BeamLineTest : public ::testing::TestWithParam<LineCase> {};

// Each line is parsed alone after the import. Every node's id must equal generate_id of its name,
// and no node gets inputs, annotations or properties. A Sink has no output, and every other kind
// has exactly one.
TEST_P(BeamLineTest, Recognises) {
  const LineCase& c = GetParam();
  const PipelineIR ir = parse_ok(std::string(c.line) + "\n");
  EXPECT_EQ(debug_texts(ir), c.types) << c.line;
  std::vector<std::string> names;
  for (const auto& n : ir.nodes) names.push_back(n.name);
  EXPECT_EQ(names, c.names) << c.line;
  for (const auto& n : ir.nodes) {
    EXPECT_EQ(n.id, BeamPipelineParser::generate_id(n.name));
    EXPECT_TRUE(n.inputs.empty());
    EXPECT_TRUE(n.annotations.empty());
    EXPECT_TRUE(n.properties.empty());
    EXPECT_EQ(n.outputs.size(), std::holds_alternative<transform::Sink>(n.node_type) ? 0u : 1u);
  }
}

// A ParDo's debug text is built from this head, the DoFn text and the stateful flag, followed by
// kNoSide when neither side-input nor side-output text is present.
const std::string kParDo = "ParDo { dofn_name: ";
const std::string kNoSide = ", has_side_inputs: false, has_side_outputs: false }";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, BeamLineTest,
    ::testing::Values(
        LineCase{"counts = words | beam.ParDo(CountFn())",
                 {kParDo + "\"CountFn(\", is_stateful: false" + kNoSide},
                 {"ParDo_CountFn("}},
        LineCase{"x | beam.ParDo", {kParDo + "\"DoFn\", is_stateful: false" + kNoSide}, {"ParDo_DoFn"}},
        LineCase{"f(a, beam.ParDo(Fn()))", {kParDo + "\"a, beam.ParDo(Fn(\", is_stateful: false" + kNoSide},
                 {"ParDo_a, beam.ParDo(Fn("}},
        LineCase{"x | beam.ParDo( StatefulFn(StateSpec) )",
                 {kParDo + "\"StatefulFn(StateSpec\", is_stateful: true" + kNoSide},
                 {"ParDo_StatefulFn(StateSpec"}},
        LineCase{"x | beam.ParDo(F(), beam.pvalue.AsIter(s)).with_outputs(beam.pvalue.TaggedOutput)",
                 {kParDo + "\"F(\", is_stateful: false, has_side_inputs: true, has_side_outputs: true }"},
                 {"ParDo_F("}},
        LineCase{"x | beam.GroupByKey", {"GroupByKey { key_expr: None }"}, {"GroupByKey"}},
        LineCase{"x | beam.GroupByKey( k )", {"GroupByKey { key_expr: Some(\"k\") }"}, {"GroupByKey"}},
        LineCase{"x | beam.CombinePerKey(sum)", {"CombinePerKey { combine_fn: \"sum\" }"}, {"CombinePerKey"}},
        LineCase{"x | beam.CombinePerKey", {"CombinePerKey { combine_fn: \"CombineFn\" }"}, {"CombinePerKey"}},
        LineCase{"x | beam.WindowInto(window.FixedWindows(60))",
                 {"Windowing { window_type: \"fixed\", duration_sec: None, trigger: None, "
                  "allowed_lateness_sec: None, accumulation_mode: None }"},
                 {"Windowing"}},
        LineCase{"x | FixedWindows(Duration(seconds(60)))",
                 {"Windowing { window_type: \"fixed\", duration_sec: Some(60), trigger: None, "
                  "allowed_lateness_sec: None, accumulation_mode: None }"},
                 {"Windowing"}},
        LineCase{"SessionWindows(seconds(+5)) allowed_lateness( 3600 )",
                 {"Windowing { window_type: \"session\", duration_sec: Some(5), trigger: None, "
                  "allowed_lateness_sec: Some(3600), accumulation_mode: None }"},
                 {"Windowing"}},
        LineCase{"SlidingWindows(seconds(99999999999999999999)) allowed_lateness(-5)",
                 {"Windowing { window_type: \"sliding\", duration_sec: None, trigger: None, "
                  "allowed_lateness_sec: None, accumulation_mode: None }"},
                 {"Windowing"}},
        LineCase{"Windowing seconds(1.5", {"Windowing { window_type: \"global\", duration_sec: None, "
                                           "trigger: None, allowed_lateness_sec: None, accumulation_mode: None }"},
                 {"Windowing"}},
        LineCase{"x | beam.io.WriteToAvro(path)", {"Sink { sink_type: \"unknown\" }"}, {"Sink"}},
        LineCase{"WriteToText(a) WriteToBigQuery(b)", {"Sink { sink_type: \"bigquery\" }"}, {"Sink"}},
        LineCase{"x | WriteToPubSub(t)", {"Sink { sink_type: \"pubsub\" }"}, {"Sink"}},
        LineCase{"x | io.Write(t)", {}, {}},
        LineCase{"p | beam.io.ReadFromPubSub(t) | beam.io.WriteToBigQuery(x)",
                 {"Source { source_type: \"pubsub\" }", "Sink { sink_type: \"bigquery\" }"},
                 {"p | beam.io.ReadFromPubSub(t) | beam.io.WriteToBigQuery(x)", "Sink"}},
        LineCase{"events = p | beam.io.ReadFromPubSub(topic=T)", {"Source { source_type: \"pubsub\" }"}, {"events"}},
        LineCase{"p | beam.io.ReadFromPubSub(topic=T)", {"Source { source_type: \"pubsub\" }"},
                 {"p | beam.io.ReadFromPubSub(topic"}},
        LineCase{"= ReadFromText(x)", {"Source { source_type: \"text_file\" }"}, {""}},
        LineCase{"rows = ReadFromBigQuery(q) + ReadFromText(f)", {"Source { source_type: \"text_file\" }"}, {"rows"}},
        LineCase{"a | beam.Flatten() | beam.Partition(f, 2)", {"Flatten", "Partition"}, {"Flatten", "Partition"}},
        LineCase{"  # beam.Flatten()", {}, {}},
        LineCase{"\xe3\x80\x80\xe2\x80\x83", {}, {}},
        LineCase{"print('hello')", {}, {}},
        LineCase{"\xce\xa3 = ReadFromText(x)", {"Source { source_type: \"text_file\" }"}, {"\xce\xa3"}}));
// clang-format on

TEST(BeamParser, EveryTestOfOneLineInOrder) {
  // One line that triggers every check. Nodes come out in the order the checks run, not in the
  // order the words appear, and the GroupByKey pattern fires again inside CoGroupByKey.
  const PipelineIR ir = parse_ok(
      "s = ReadFromText(x) ParDo(F()) CombinePerKey(c) CoGroupByKey FixedWindows WriteToText Flatten Partition\n");
  std::vector<std::size_t> kinds;
  // index() is the position of the alternative in the node_type variant, so the expected numbers
  // depend on the order of the variant's types.
  for (const auto& n : ir.nodes) kinds.push_back(n.node_type.index());
  // source, pardo, gbk (inside CoGroupByKey), combine, cogbk, windowing, sink, flatten, partition
  EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 1, 2, 7, 3, 6, 8, 4, 5}));
  // Nine nodes in one chain give eight edges.
  EXPECT_EQ(ir.edges.size(), 8u);
}

TEST(BeamParser, IdentifiersOfNonAsciiNames) {
  // The name is the text before '=', with its non-ASCII bytes and its inner space kept.
  const PipelineIR ir = parse_ok("\xce\xa3\xc4\xb0 X = ReadFromText(x)\n");
  ASSERT_EQ(ir.nodes.size(), 1u);
  // Non-ASCII text in the name goes through the same case mapping as ASCII, which changes its
  // bytes, and the space becomes an underscore after the node_ prefix.
  EXPECT_EQ(ir.nodes[0].id, "node_\xcf\x83i\xcc\x87_x");
}

// The parser as its rules read: the four patterns run by RE2 and the
// substring tests by find, on each trimmed line, for comparison with the real
// one on random texts.
std::optional<PipelineIR> reference_beam(std::string_view code) {
  // Each pattern is compiled once and used with PartialMatch, so it is found anywhere in the text,
  // including inside longer words.
  static const RE2 import_pattern(R"(import apache_beam|from apache_beam)");
  static const RE2 pardo_pattern(R"(ParDo|beam\.ParDo)");
  static const RE2 group_by_key_pattern(R"(GroupByKey|beam\.GroupByKey)");
  static const RE2 window_pattern(R"(Windowing|FixedWindows|SlidingWindows|SessionWindows)");
  static const RE2 sink_pattern(R"(WriteToText|WriteToBigQuery|WriteToPubSub|beam\.io\.Write)");
  // RE2 receives pointer and length, so embedded NUL bytes stay part of the searched text.
  const auto sp = [](std::string_view t) { return re2::StringPiece(t.data(), t.size()); };
  // Searched over the raw text, so a commented import counts; nullopt stands for the parser's
  // failure result.
  if (!RE2::PartialMatch(sp(code), import_pattern)) return std::nullopt;
  // Returns the text between the first occurrence of open and the first ')' after it, trimmed, or
  // nullopt if either is missing. With "(" it turns "GroupByKey( k )" into "k", and
  // "ParDo(CountFn())" into "CountFn(", because the inner ')' closes the span first.
  const auto between = [](std::string_view line, std::string_view open) -> std::optional<std::string> {
    const std::size_t start = line.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t close = line.find(')', start + open.size());
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(trim(line.substr(start + open.size(), close - start - open.size())));
  };
  // Reads the same span as an unsigned number. As the line cases expect, "+5" gives 5, while "-5",
  // a twenty-digit value beyond u64, or a span with no ')' gives nullopt.
  const auto seconds = [&](std::string_view line, std::string_view open) -> std::optional<std::uint64_t> {
    const auto text = between(line, open);
    return text ? parse_u64(*text) : std::nullopt;
  };
  PipelineIR ir = PipelineIR::create("beam_pipeline");
  std::vector<TransformNode>& nodes = ir.nodes;
  // i is the zero-based index over all lines, blank and comment lines included, and becomes each
  // node's line_number.
  const std::vector<std::string_view> lines = test_support::plain_lines(code);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trim(lines[i]);
    // Lines are trimmed before this test, so an indented '#' line is skipped as well.
    if (line.empty() || line.front() == '#') continue;
    const auto has = [&](std::string_view word) { return line.find(word) != std::string_view::npos; };
    // Appends one node with no inputs, stamped with the current line index. Its id is make_node_id
    // of the name, so equal names give equal ids.
    const auto add = [&](std::string name, TransformType type, std::vector<std::string> outputs) {
      TransformNode n;
      n.id = ir.keep(make_node_id(name));
      n.name = ir.keep(name);
      n.node_type = std::move(type);
      n.outputs = ir.keep_list(std::vector<std::string_view>(outputs.begin(), outputs.end()));
      n.line_number = i;
      nodes.push_back(std::move(n));
    };
    // Gives at most one Source per line. Its name is the trimmed text before the first '=', or the
    // whole trimmed line when there is none, so "p | beam.io.ReadFromPubSub(topic=T)" is named "p
    // | beam.io.ReadFromPubSub(topic". The type checks text_file, then bigquery, then pubsub, so a
    // line that reads both BigQuery and text is a text_file source.
    if (has("ReadFromText") || has("ReadFromBigQuery") || has("ReadFromPubSub")) {
      const std::size_t eq = line.find('=');
      std::string name(eq == std::string_view::npos ? line : trim(line.substr(0, eq)));
      add(name,
          transform::Source{has("ReadFromText")       ? KeptText("text_file")
                            : has("ReadFromBigQuery") ? KeptText("bigquery")
                                                      : KeptText("pubsub")},
          {name});
    }
    // The DoFn text is the span after the first '(' on the line, whatever call that belongs to,
    // and defaults to DoFn when there is none. The three flags are plain substring tests on the
    // same line.
    if (RE2::PartialMatch(sp(line), pardo_pattern)) {
      const std::string dofn = between(line, "(").value_or("DoFn");
      add("ParDo_" + dofn,
          transform::ParDo{
              ir.keep(dofn), has("@beam.utils.timestamp_utils") || has("StateSpec") || has("TimerSpec"),
              has("beam.pvalue.AsSingleton") || has("beam.pvalue.AsIter"), has("beam.pvalue.TaggedOutput")},
          {"ParDo_" + dofn});
    }
    // The key is None when no "(" with a later ")" exists on the line; empty parentheses give an
    // empty key.
    if (RE2::PartialMatch(sp(line), group_by_key_pattern)) {
      const std::optional<std::string> key = between(line, "(");
      add("GroupByKey", transform::GroupByKey{key ? OptionalText(ir.keep(*key)) : std::nullopt},
          {"grouped_data"});
    }
    // Falls back to CombineFn when no span is found.
    if (has("CombinePerKey")) {
      add("CombinePerKey", transform::CombinePerKey{ir.keep(between(line, "(").value_or("CombineFn"))},
          {"combined_data"});
    }
    if (has("CoGroupByKey")) add("CoGroupByKey", transform::CoGroupByKey{}, {"cogrouped_data"});
    // The window type tests fixed, sliding and session in that order, and falls back to global
    // when only "Windowing" matched. Trigger and accumulation mode stay unset.
    if (RE2::PartialMatch(sp(line), window_pattern)) {
      transform::Windowing w;
      w.window_type = has("FixedWindows")     ? KeptText("fixed")
                      : has("SlidingWindows") ? KeptText("sliding")
                      : has("SessionWindows") ? KeptText("session")
                                              : KeptText("global");
      w.duration_sec = seconds(line, "seconds(");
      w.allowed_lateness_sec = seconds(line, "allowed_lateness(");
      add("Windowing", std::move(w), {"windowed_data"});
    }
    // The sink type prefers bigquery, then pubsub, then text. A line matched only by
    // beam.io.Write, such as WriteToAvro, gives unknown, while "io.Write" without the beam prefix
    // gives no sink at all. A sink gets no outputs.
    if (RE2::PartialMatch(sp(line), sink_pattern)) {
      add("Sink",
          transform::Sink{has("WriteToBigQuery") ? KeptText("bigquery")
                          : has("WriteToPubSub") ? KeptText("pubsub")
                          : has("WriteToText")   ? KeptText("text")
                                                 : KeptText("unknown")},
          {});
    }
    // Plain substring tests, so any word containing Flatten or Partition fires.
    if (has("Flatten")) add("Flatten", transform::Flatten{}, {"flattened_data"});
    if (has("Partition")) add("Partition", transform::Partition{}, {"partitioned_data"});
  }
  // As the tests expect, each node is joined to the next in list order across all lines, so n
  // nodes give n−1 edges.
  chain_edges(ir);
  return ir;
}

// The vocabulary mixes whole keywords, cut-down forms, signs, numbers, several kinds of whitespace
// and line break, and non-ASCII pieces. The helper compares BeamPipelineParser with reference_beam
// on texts built from it.
TEST(BeamParser, AgreesWithThePlainReadingOnRandomTexts) {
  // clang-format off
  const std::vector<std::string_view> vocabulary = {
      "import apache_beam", "from apache_beam", "apache_beam", "ReadFromText", "ReadFromBigQuery",
      "ReadFromPubSub", "ReadFrom", "beam.", "io.", "ParDo", "Par", "GroupByKey", "CoGroupByKey",
      "CombinePerKey", "Windowing", "FixedWindows", "SlidingWindows", "SessionWindows", "Windows",
      "WriteToText", "WriteToBigQuery", "WriteToPubSub", "Write", "WriteTo", "Flatten", "Partition",
      "StateSpec", "TimerSpec", "beam.pvalue.AsIter", "beam.pvalue.TaggedOutput", "seconds(",
      "allowed_lateness(", "60", "+5", "-5", "99999999999999999999", "\xd9\xa6", "(", ")", "=", " = ",
      " ", "\t", "\xe3\x80\x80", "\n", "\r\n", "\r", "#", "  # ", "\xce\xa3", "\xc4\xb0", "My Fn", "x"};
  // clang-format on
  test_support::expect_agreement_on_random_texts<BeamPipelineParser>(1102, vocabulary, reference_beam);
}

TEST(BeamParser, HostileInputsNeitherCrashNorHang) {
  // The explicit length 34 keeps both NUL bytes, which a C-string constructor would stop at. The
  // NULs sit in and around the ParDo line, and one node still results.
  std::string nul("import apache_beam\n\0beam.ParDo(\0)\n", 34);
  auto r = BeamPipelineParser().parse(nul);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().nodes.size(), 1u);

  std::string long_line(kImport);
  // Ten million '(' before GroupByKey, with no ')' and no final newline. The single long line must
  // still give exactly one node without crashing or hanging.
  long_line.append(10'000'000, '(');
  long_line += "GroupByKey";
  auto big = BeamPipelineParser().parse(long_line);
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big.value().nodes.size(), 1u);

  std::string invalid(kImport);
  // Byte sequences that are not valid UTF-8 appear on both lines, yet parsing succeeds with a
  // Source and a ParDo.
  invalid += "\xff\xfe = ReadFromText(\xc0)\n\xed\xa0\x80 beam.ParDo(\xf4\x90\x80\x80)\n";
  auto bad = BeamPipelineParser().parse(invalid);
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad.value().nodes.size(), 2u);
}

}  // namespace
}  // namespace dadeduzevov
