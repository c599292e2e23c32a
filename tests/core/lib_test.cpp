/*
 * Tests the library's entry functions, which parse source text for one framework and run that
 * framework's analyzers in order. A failing analyzer is skipped with a warning through the log
 * sink, and a parse error is returned unchanged. Probe analyzers record when they run and when
 * they are destroyed, and LogCapture routes log records into a shared vector for one test. The
 * last tests feed large generated texts to check that bounded walks still yield every analyzer's
 * result without warnings.
 */
#include "core/lib.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/analyzer/json.h"
#include "core/analyzers/registry.h"
#include "core/reporting/json_reporter.h"
#include "core/reporting/text_reporter.h"
#include "core/support/log.h"

namespace dadeduzevov {
namespace {

struct Captured {
  LogLevel level;
  std::string target;
  std::string message;
};

// One vector for the whole process; LogCapture clears it at the start of each test that captures.
std::vector<Captured>& captured() {
  static std::vector<Captured> records;
  return records;
}

// Target and message are copied into owned strings so the captured records outlive the call.
void capture(const LogRecord& record) {
  captured().push_back({record.level, std::string(record.target), std::string(record.message)});
}

// Installs the capturing sink for one test and restores the defaults after it.
class LogCapture {
 public:
  // The sink is installed before the level is raised, so nothing is logged with the level raised
  // and no sink in place.
  explicit LogCapture(LogLevel level) {
    captured().clear();
    set_log_sink(&capture);
    set_max_log_level(level);
  }
  // Restores Off and no sink, which the next test relies on when it expects the level to be Off.
  ~LogCapture() {
    set_max_log_level(LogLevel::Off);
    set_log_sink(nullptr);
  }
};

// Records when it runs and when it is released.
class Probe final : public Analyzer {
 public:
  Probe(std::string name, std::vector<std::string>& events, const char* error = nullptr)
      : name_(std::move(name)), events_(events), error_(error) {}
  // The destructor records "drop", so the tests can see when a set frees each analyzer.
  ~Probe() override { events_.push_back("drop " + name_); }

  std::string_view name() const override { return name_; }
  std::uint32_t priority() const override { return 1; }
  Result<AnalysisResult> analyze(const AnalysisContext&) const override {
    events_.push_back("run " + name_);
    // A non-null error makes analyze fail with that message; otherwise the result carries only the
    // analyzer's name.
    if (error_ != nullptr) return Error{error_};
    AnalysisResult r;
    r.analyzer_name = name_;
    return r;
  }

 private:
  std::string name_;
  std::vector<std::string>& events_;
  const char* error_;
};

// An empty graph and no data profile: the probes ignore the context.
AnalysisContext empty_context() { return AnalysisContext{PipelineIR::create("test"), std::nullopt}; }

// The Beam analyzers, in the order they run.
const std::vector<std::string> kBeamSet{
    "GraphAnalyzer", "HotKeyAnalyzer",      "ShuffleAnalyzer",       "WindowingAnalyzer",  "StateAnalyzer",
    "CostAnalyzer",  "ReliabilityAnalyzer", "BestPracticesAnalyzer", "DeploymentAnalyzer", "SynthesisEngine"};

// Only the names are compared, in result order.
std::vector<std::string> names_of(const std::vector<AnalysisResult>& results) {
  std::vector<std::string> names;
  for (const AnalysisResult& r : results) names.push_back(r.analyzer_name);
  return names;
}

TEST(RunAnalyzers, EmptySetGivesNoResults) {
  EXPECT_TRUE(run_analyzers(empty_context(), AnalyzerSet{}).empty());
}

TEST(RunAnalyzers, FailingAnalyzerIsSkippedWithWarning) {
  const LogCapture log(LogLevel::Warn);
  std::vector<std::string> events;
  AnalyzerSet set;
  set.push_back(std::make_unique<Probe>("First", events));
  set.push_back(std::make_unique<Probe>("Broken", events, "state exploded"));
  set.push_back(std::make_unique<Probe>("Last", events));

  // run_analyzers takes the set by move and frees each analyzer right after its run, before the
  // next one starts.
  const std::vector<AnalysisResult> results = run_analyzers(empty_context(), std::move(set));
  EXPECT_EQ(names_of(results), (std::vector<std::string>{"First", "Last"}));
  // Each analyzer is released before the next one runs.
  EXPECT_EQ(events, (std::vector<std::string>{"run First", "drop First", "run Broken", "drop Broken",
                                              "run Last", "drop Last"}));
  // Exactly one warning: Broken's failure under the library's target, with its error in the text.
  ASSERT_EQ(captured().size(), 1u);
  EXPECT_EQ(captured()[0].level, LogLevel::Warn);
  EXPECT_EQ(captured()[0].target, "dadeduzevov_core");
  EXPECT_EQ(captured()[0].message, "Analyzer Broken failed: state exploded");
}

TEST(RunAnalyzers, WarningIsDroppedUnlessTheLevelAdmitsIt) {
  EXPECT_EQ(max_log_level(), LogLevel::Off);  // the library never raises it
  // Off and Error are both below Warn, so the failure's warning is never captured; the failing
  // analyzer still gives no result.
  for (const LogLevel level : {LogLevel::Off, LogLevel::Error}) {
    const LogCapture log(level);
    std::vector<std::string> events;
    AnalyzerSet set;
    set.push_back(std::make_unique<Probe>("Broken", events, "boom"));
    EXPECT_TRUE(run_analyzers(empty_context(), std::move(set)).empty());
    EXPECT_TRUE(captured().empty());
  }
}

// Unlike run_analyzers, the set is only borrowed: two passes over the same set run all three each
// time and drop none.
TEST(RunKeptAnalyzers, RunsEachInOrderKeepsThemAndSkipsAFailure) {
  std::vector<std::string> events;
  AnalyzerSet set;
  set.push_back(std::make_unique<Probe>("First", events));
  set.push_back(std::make_unique<Probe>("Broken", events, "boom"));
  set.push_back(std::make_unique<Probe>("Last", events));

  for (int run = 0; run < 2; ++run) {
    events.clear();
    EXPECT_EQ(names_of(run_kept_analyzers(empty_context(), set)),
              (std::vector<std::string>{"First", "Last"}));
    EXPECT_EQ(events, (std::vector<std::string>{"run First", "run Broken", "run Last"}));
  }
  ASSERT_EQ(set.size(), 3u);
  EXPECT_NE(set[0], nullptr);
}

// A set built once and run over several texts gives, text by text, what the
// entry function gives with a set of its own; a parse error passes through.
TEST(AnalyzeWithKeptSet, MatchesTheEntryFunctionCallAfterCall) {
  // Built once and reused for every text and round, so any state kept between runs would show up
  // as a mismatch.
  const AnalyzerSet beam = create_analyzers(RulesConfig{});
  const char* texts[] = {
      "import apache_beam as beam\n",
      "import apache_beam as beam\ng = p | beam.GroupByKey()\nh = g | beam.GroupByKey()\n",
      "import apache_beam as beam\nevents = p | beam.io.ReadFromPubSub(topic=T)\n",
  };
  for (int round = 0; round < 2; ++round) {
    for (const char* text : texts) {
      const auto kept = analyze_with_kept_set(Framework::Beam, text, std::nullopt, beam);
      const auto fresh = analyze_pipeline_with_rules(text, std::nullopt, RulesConfig{});
      ASSERT_TRUE(kept.ok() && fresh.ok());
      // Compact JSON of each run must be identical, text by text, in both rounds.
      EXPECT_EQ(write_results_compact(kept.value()).value(), write_results_compact(fresh.value()).value())
          << text;
    }
  }
  const auto refused = analyze_with_kept_set(Framework::Beam, "import os\n", std::nullopt, beam);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "No Apache Beam imports detected in code");
}

using Entry = Result<std::vector<AnalysisResult>> (*)(std::string_view code);

// error is the parser's message for a text it refuses; analyzers is the expected run order for a
// job that parses.
struct EntryCase {
  const char* label;
  Entry entry;
  const char* error;  // for a text no parser recognises
  const char* job;    // a text that parses
  std::vector<std::string> analyzers;
};

class EntryFunctions : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryFunctions, ParseErrorPassesThroughUnchanged) {
  // The text has no Beam, PyFlink or PySpark import, so each framework's parser refuses it with
  // its own message.
  const auto results = GetParam().entry("import os\nx = beam.ParDo(Fn())\n");
  ASSERT_FALSE(results.ok());
  EXPECT_EQ(results.message(), GetParam().error);
}

TEST_P(EntryFunctions, ParsedJobRunsItsSetInOrder) {
  const auto results = GetParam().entry(GetParam().job);
  ASSERT_TRUE(results.ok()) << results.message();
  EXPECT_EQ(names_of(results.value()), GetParam().analyzers);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryFunctions,
    ::testing::Values(
        EntryCase{"Beam",
                  [](std::string_view code) { return analyze_pipeline_with_rules(code, DataProfile{}, RulesConfig{}); },
                  "No Apache Beam imports detected in code",
                  "import apache_beam as beam\ngrouped = pairs | beam.GroupByKey()\n",
                  kBeamSet},
        EntryCase{"Flink", [](std::string_view code) { return analyze_flink_pipeline(code, std::nullopt); },
                  "No Flink DataStream/Table API constructs (pyflink import or StreamExecutionEnvironment) "
                  "detected in code",
                  "from pyflink.datastream import StreamExecutionEnvironment\n"
                  "env = StreamExecutionEnvironment.get_execution_environment()\n",
                  {"FlinkCheckpointAnalyzer", "FlinkStateAnalyzer", "FlinkWatermarkAnalyzer"}},
        EntryCase{"Spark",
                  [](std::string_view code) {
                    return analyze_spark_pipeline_with_rules(code, std::nullopt, RulesConfig{});
                  },
                  "No PySpark constructs (pyspark import, SparkSession, or SparkContext) detected in code",
                  "from pyspark.sql import SparkSession\nspark = SparkSession.builder.getOrCreate()\n",
                  {"SparkShuffleAnalyzer", "SparkJoinAnalyzer", "SparkStreamingAnalyzer"}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(AnalyzePipeline, ResultsGoToBothReports) {
  // The repeated GroupByKey closes a cycle; ParseFn is followed by another ParDo.
  const char* code =
      "import apache_beam as beam\n"
      "events = p | beam.io.ReadFromPubSub(topic=T)\n"
      "parsed = events | beam.ParDo(ParseFn())\n"
      "cleaned = parsed | beam.ParDo(CleanFn())\n"
      "grouped = cleaned | beam.GroupByKey()\n"
      "regrouped = grouped | beam.GroupByKey()\n";
  // The two GroupByKey lines share one id, so chaining adds an edge from that node to itself.
  const auto results = analyze_pipeline_with_rules(code, std::nullopt, RulesConfig{});
  ASSERT_TRUE(results.ok());

  const std::string text = TextReporter().format(results.value());
  EXPECT_TRUE(text.starts_with("=== DaDeduzevov Analysis Report ===\n\n"));
  // Other analyzers of the set add critical findings of their own (no sink);
  // the graph's comes first.
  EXPECT_NE(text.find("\xF0\x9F\x94\xB4 CRITICAL ISSUES\n"
                      "Found "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" critical issue(s):\n\n"
                      "  \xE2\x80\xA2 Pipeline DAG contains cycles\n"
                      "    Beam pipelines must be directed acyclic graphs (DAGs). A cycle was detected in "
                      "the pipeline topology.\n"
                      "    \xE2\x86\x92 Review pipeline construction and remove circular dependencies.\n"
                      "    Confidence: 95%\n\n"),
            std::string::npos)
      << text;
  // With that self-loop the shared GroupByKey has two incoming edges, which gives max_fan_in 2.
  EXPECT_NE(text.find("GraphAnalyzer: Pipeline has 5 nodes, 4 edges, complexity score 300.0, depth 5\n"
                      "  pipeline_depth: 5.00\n"
                      "  max_fan_in: 2.00\n"
                      "  max_fan_out: 1.00\n"
                      "  complexity_score: 300.00\n"
                      "  node_count: 5.00\n"
                      "  edge_count: 4.00\n\n"),
            std::string::npos)
      << text;

  const std::string json = JsonReporter().format(results.value());
  EXPECT_TRUE(json.starts_with("[\n  {\n    \"analyzer_name\": \"GraphAnalyzer\",\n")) << json;
  // Affected nodes appear under the id the parser produces for ParseFn, quoted in the JSON.
  EXPECT_NE(json.find("\"affected_nodes\": [\n          \"ParDo_ParseFn(\"\n        ]"), std::string::npos)
      << json;
  // The JSON report is one array over every result, opening with GraphAnalyzer's.
  EXPECT_TRUE(json.ends_with("\n]")) << json;
}

// Texts past the bounds that keep the graph walks and the consecutive-shuffle
// list from growing with hostile text: every analyzer still gives its
// result, and nothing is skipped.
TEST(AnalyzePipeline, EntangledGraphStillGivesTheGraphResult) {
  // Sources with distinct names, each read twice around a shared GroupByKey
  // and Flatten: measuring the depth exactly would take minutes.
  std::string code = "import apache_beam as beam\n";
  // 40,000 rounds of four lines each. Reading each source twice with shared GroupByKey and Flatten
  // ids between the reads gives many paths, so the exact depth is too costly to compute.
  for (int i = 0; i < 40'000; ++i) {
    const std::string read = fmt::format("s{} = beam.io.ReadFromText(f)\n", i);
    code += read;
    code += "g = x | beam.GroupByKey()\n";
    code += read;
    code += "y = beam.Flatten(z)\n";
  }
  const LogCapture log(LogLevel::Warn);
  const auto results = analyze_pipeline_with_rules(code, std::nullopt, RulesConfig{});
  ASSERT_TRUE(results.ok());
  EXPECT_EQ(names_of(results.value()), kBeamSet);
  // The graph result, first in run order, says the depth walk stopped at its budget instead of
  // dropping the result.
  EXPECT_TRUE(results.value()[0].summary.ends_with(
      " (depth walk stopped at its budget; the true depth may be larger)"))
      << results.value()[0].summary;
  // No warning means no analyzer failed, so none was skipped.
  EXPECT_TRUE(captured().empty());
}

TEST(AnalyzePipeline, TooManyConsecutiveShufflesStillGiveTheShuffleResult) {
  // 2,000 adjacent GroupByKey lines share one id: each pairs with all of them.
  std::string code = "import apache_beam as beam\n";
  // 2,000 adjacent GroupByKey lines, all under one id.
  for (int i = 0; i < 2'000; ++i) code += "g = x | beam.GroupByKey()\n";
  const LogCapture log(LogLevel::Warn);
  const auto results = analyze_pipeline_with_rules(code, std::nullopt, RulesConfig{});
  ASSERT_TRUE(results.ok());
  EXPECT_EQ(names_of(results.value()), kBeamSet);
  // Index 2 is ShuffleAnalyzer in the Beam run order, and its last finding is the
  // consecutive-shuffle one.
  const Finding& consecutive = results.value()[2].findings.back();
  EXPECT_EQ(consecutive.title, "Multiple consecutive shuffle operations detected (8000000 stages)");
  // The title counts every stage while the affected-node list stops at 100,000.
  EXPECT_EQ(consecutive.affected_nodes.size(), 100'000u);
  EXPECT_TRUE(captured().empty());
}

}  // namespace
}  // namespace dadeduzevov
