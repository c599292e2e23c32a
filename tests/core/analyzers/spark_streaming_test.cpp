/*
 * Runs SparkStreamingAnalyzer on small marker graphs, one per MarkerCase, whose nodes are tagged
 * "spark_streaming_query" or "spark_cache_usage". For each case, expect_outcome builds the graph,
 * runs the analyzer and compares the findings in order, the metrics and the summary, passing 0.78f
 * with every case. A flag counts as set only when it holds a boolean true, and the output mode
 * counts only when it is text. A negative, floating-point or missing cache count reads as 0. Only
 * the first streaming query in a graph is judged, and query findings always come before the cache
 * finding.
 */
#include "core/analyzers/spark_streaming.h"

#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// A streaming query with checkpoint and trigger set, and the given aggregation, watermark and output mode.
NodeShape query(bool aggregation, bool watermark, PropertyValue mode) {
  // Checkpoint and trigger are both true, so this shape can raise only the aggregation-append
  // finding or the missing-output-mode finding; "node_q" is the id every query finding lists as
  // affected.
  return marker("node_q", "spark_streaming_query",
                {{"has_checkpoint_location", true},
                 {"trigger_configured", true},
                 {"output_mode", mode},
                 {"has_aggregation", aggregation},
                 {"has_watermark", watermark}});
}
// Cache marker with id "node_c". Calls and unpersist are PropertyValue rather than integer and
// bool so cases can supply other types. Omitting unpersist stores a boolean false, which reads the
// same as having no unpersist.
NodeShape cache(PropertyValue calls, PropertyValue unpersist = false) {
  return marker("node_c", "spark_cache_usage", {{"cache_call_count", calls}, {"has_unpersist", unpersist}});
}

// Summary when no finding is raised, whatever metrics were produced, including for an empty graph.
const char* kFine = "Streaming/caching configuration looks reasonable";
// Summary for exactly one finding; with more, only the count changes, as in the three-finding
// QueryWithoutProperties case.
const char* kOne = "Found 1 streaming/caching configuration issue(s)";
// Raised when has_checkpoint_location is anything but a boolean true, including missing or the
// text "true". It is the only Critical query finding and comes before the trigger and output-mode
// findings.
const ExpectedFinding kNoCheckpoint{
    "SPARK_STREAMING_NO_CHECKPOINT_LOCATION",
    RiskSeverity::Critical,
    FindingType::ReliabilityRisk,
    "Streaming query has no checkpointLocation",
    "This writeStream query has no `.option(\"checkpointLocation\", ...)`. Without a checkpoint location, Spark "
    "cannot persist source offsets or state store data, so a restart re-reads from the source's default starting "
    "point and can duplicate or drop data.",
    {"node_q"},
    "Add `.option(\"checkpointLocation\", \"<durable-path>\")` to every writeStream query -- this is required for "
    "exactly-once/at-least-once recovery guarantees.",
    Impact{{}, {}, 100.0},
    0.85f};
// Raised alongside the checkpoint finding whenever trigger_configured is not a boolean true; an
// unsigned 1 does not count, as FlagsOfOtherTypes shows. This finding carries no impact.
const ExpectedFinding kNoTrigger{
    "SPARK_STREAMING_NO_TRIGGER",
    RiskSeverity::Medium,
    FindingType::PerformanceRisk,
    "No explicit trigger configured",
    "Without `.trigger(...)`, Spark uses the default micro-batch trigger, which starts a new batch as soon as the "
    "previous one finishes. For high-throughput sources this can starve cluster resources with back-to-back "
    "micro-batches and makes batch cadence unpredictable.",
    {"node_q"},
    "Set an explicit trigger, e.g. `.trigger(processingTime=\"30 seconds\")`, sized to your latency/throughput "
    "tradeoff.",
    std::nullopt,
    0.55f};
// Raised when has_aggregation is boolean true, has_watermark is not, and the output mode is
// absent, not text, or exactly "append"; "update", "complete" and even "Append" suppress it. When
// it fires, the missing-mode finding is not raised too, so AggregationWithoutModeOrWatermark
// yields one finding.
const ExpectedFinding kAppend{
    "SPARK_AGGREGATION_APPEND_MODE_INCOMPATIBLE",
    RiskSeverity::High,
    FindingType::ReliabilityRisk,
    "Streaming aggregation with append output mode and no watermark",
    "This query aggregates (groupBy) over a stream, uses (or defaults to) outputMode(\"append\"), and has no "
    "`.withWatermark(...)`. Spark Structured Streaming does not support append mode for aggregations unless a "
    "watermark bounds when a group is considered final -- this combination fails at query start with an "
    "AnalysisException.",
    {"node_q"},
    "Either add `.withWatermark(\"event_time\", \"<threshold>\")` before the aggregation and keep append mode, or "
    "switch to outputMode(\"update\")/outputMode(\"complete\") if you don't need append semantics.",
    Impact{{}, {}, 100.0},
    0.8f};
// Raised when output_mode is not text and the append finding did not fire, for example with no
// aggregation or with a watermark. In QueryWithoutProperties it follows the checkpoint and trigger
// findings.
const ExpectedFinding kNoMode{
    "SPARK_STREAMING_NO_OUTPUT_MODE",
    RiskSeverity::Low,
    FindingType::ConfigurationIssue,
    "No explicit output mode configured",
    "Without `.outputMode(...)`, Spark defaults to \"append\". Relying on the implicit default makes it easy to "
    "end up with the wrong semantics after the query is later changed to include an aggregation.",
    {"node_q"},
    "Set the output mode explicitly: append, update, or complete, based on the query's semantics.",
    std::nullopt,
    0.5f};
// The count reaches the title as decimal text, so cache_call_count 3 gives "3 cache()/persist()
// call(s) ...". Raised only for a nonzero count when has_unpersist is not a boolean true.
ExpectedFinding unpersisted(const char* n) {
  return {
      "SPARK_CACHE_WITHOUT_UNPERSIST",
      RiskSeverity::Medium,
      FindingType::ReliabilityRisk,
      std::string(n) + " cache()/persist() call(s) with no matching unpersist()",
      "Cached/persisted DataFrames stay in executor memory/disk until explicitly unpersisted or evicted by "
      "LRU. In a long-running or streaming job, repeatedly caching new DataFrames without releasing old ones "
      "accumulates storage pressure over time.",
      {"node_c"},
      "Call `.unpersist()` once a cached DataFrame is no longer needed, or use a `with`-style scope/context "
      "to tie its lifetime to the code that needs it.",
      Impact{{}, 150.0, {}},
      0.55f};
}
// Metrics for a query with its checkpoint set and no cache marker; cache_call_count appears only
// when a cache marker exists, and is_streaming is 0 when there is no query.
const std::vector<std::string> kStreamingMetrics{"is_streaming=1", "checkpoint_location_configured=1"};

class SparkStreaming : public ::testing::TestWithParam<MarkerCase> {};

// Each case constructs its own SparkStreamingAnalyzer.
TEST_P(SparkStreaming, Judges) { expect_outcome(SparkStreamingAnalyzer(), GetParam(), 0.78f); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SparkStreaming,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = {"is_streaming=0"}, .summary = kFine}},
        MarkerCase{"QueryWithoutProperties", {{marker("node_q", "spark_streaming_query")}}, {},
                   {.findings = {kNoCheckpoint, kNoTrigger, kNoMode},
                    .metrics = {"is_streaming=1", "checkpoint_location_configured=0"},
                    .summary = "Found 3 streaming/caching configuration issue(s)"}},
        // Flags given as text or numbers are not set.
        MarkerCase{"FlagsOfOtherTypes",
                   {{marker("node_q", "spark_streaming_query",
                            {{"has_checkpoint_location", text_value("true")}, {"trigger_configured", uint_value(1)},
                             {"output_mode", text_value("update")}, {"has_aggregation", text_value("true")}})}},
                   {},
                   {.findings = {kNoCheckpoint, kNoTrigger},
                    .metrics = {"is_streaming=1", "checkpoint_location_configured=0"},
                    .summary = "Found 2 streaming/caching configuration issue(s)"}},
        MarkerCase{"AggregationWithoutModeOrWatermark", {{query(true, false, kNull)}}, {},
                   {.findings = {kAppend}, .metrics = kStreamingMetrics, .summary = kOne}},
        MarkerCase{"AggregationAppendWithoutWatermark", {{query(true, false, text_value("append"))}}, {},
                   {.findings = {kAppend}, .metrics = kStreamingMetrics, .summary = kOne}},
        MarkerCase{"AggregationUpdate", {{query(true, false, text_value("update"))}}, {},
                   {.metrics = kStreamingMetrics, .summary = kFine}},
        MarkerCase{"AggregationComplete", {{query(true, false, text_value("complete"))}}, {},
                   {.metrics = kStreamingMetrics, .summary = kFine}},
        // Only the exact text "append" is append; an output mode of another type is absent.
        MarkerCase{"AppendIsCaseSensitive", {{query(true, false, text_value("Append"))}}, {},
                   {.metrics = kStreamingMetrics, .summary = kFine}},
        MarkerCase{"ModeOfOtherType", {{query(true, false, uint_value(1))}}, {},
                   {.findings = {kAppend}, .metrics = kStreamingMetrics, .summary = kOne}},
        MarkerCase{"WatermarkedAggregationWithoutMode", {{query(true, true, kNull)}}, {},
                   {.findings = {kNoMode}, .metrics = kStreamingMetrics, .summary = kOne}},
        MarkerCase{"AppendWithoutAggregation", {{query(false, false, text_value("append"))}}, {},
                   {.metrics = kStreamingMetrics, .summary = kFine}},
        MarkerCase{"CacheWithoutUnpersist", {{cache(uint_value(3))}}, {},
                   {.findings = {unpersisted("3")}, .metrics = {"is_streaming=0", "cache_call_count=3"}, .summary = kOne}},
        MarkerCase{"CacheWithUnpersist", {{cache(uint_value(3), true)}}, {},
                   {.metrics = {"is_streaming=0", "cache_call_count=3"}, .summary = kFine}},
        MarkerCase{"UnpersistAsText", {{cache(uint_value(1), text_value("true"))}}, {},
                   {.findings = {unpersisted("1")}, .metrics = {"is_streaming=0", "cache_call_count=1"}, .summary = kOne}},
        MarkerCase{"ZeroCalls", {{cache(uint_value(0))}}, {},
                   {.metrics = {"is_streaming=0", "cache_call_count=0"}, .summary = kFine}},
        MarkerCase{"NegativeCalls", {{cache(int_value(-1))}}, {},
                   {.metrics = {"is_streaming=0", "cache_call_count=0"}, .summary = kFine}},
        MarkerCase{"FloatCalls", {{cache(3.0)}}, {},
                   {.metrics = {"is_streaming=0", "cache_call_count=0"}, .summary = kFine}},
        MarkerCase{"MissingCalls", {{marker("node_c", "spark_cache_usage")}}, {},
                   {.metrics = {"is_streaming=0", "cache_call_count=0"}, .summary = kFine}},
        MarkerCase{"QueryThenCache", {{query(false, false, kNull), cache(uint_value(2))}}, {},
                   {.findings = {kNoMode, unpersisted("2")},
                    .metrics = {"is_streaming=1", "checkpoint_location_configured=1", "cache_call_count=2"},
                    .summary = "Found 2 streaming/caching configuration issue(s)"}},
        MarkerCase{"FirstQueryOnly", {{query(false, false, text_value("append")), marker("node_r", "spark_streaming_query")}},
                   {}, {.metrics = kStreamingMetrics, .summary = kFine}}),
    case_name);
// clang-format on

}  // namespace
}  // namespace dadeduzevov
