#include "core/analyzers/spark_streaming.h"

#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov::testing {
namespace {

// A streaming query with checkpoint and trigger set, and the given aggregation, watermark and output mode.
TransformNode query(bool aggregation, bool watermark, PropertyValue mode) {
  return marker("node_q", "spark_streaming_query",
                {{"has_checkpoint_location", true}, {"trigger_configured", true}, {"output_mode", mode},
                 {"has_aggregation", aggregation}, {"has_watermark", watermark}});
}
TransformNode cache(PropertyValue calls, PropertyValue unpersist = false) {
  return marker("node_c", "spark_cache_usage", {{"cache_call_count", calls}, {"has_unpersist", unpersist}});
}

const char* kFine = "Streaming/caching configuration looks reasonable";
const char* kOne = "Found 1 streaming/caching configuration issue(s)";
const char* kNoCheckpoint = "SPARK_STREAMING_NO_CHECKPOINT_LOCATION CRITICAL ReliabilityRisk 0.85 [node_q] "
                            "impact -/-/100 | Streaming query has no checkpointLocation";
const char* kNoTrigger = "SPARK_STREAMING_NO_TRIGGER MEDIUM PerformanceRisk 0.55 [node_q] impact none | "
                         "No explicit trigger configured";
const char* kAppend = "SPARK_AGGREGATION_APPEND_MODE_INCOMPATIBLE HIGH ReliabilityRisk 0.8 [node_q] impact -/-/100 | "
                      "Streaming aggregation with append output mode and no watermark";
const char* kNoMode = "SPARK_STREAMING_NO_OUTPUT_MODE LOW ConfigurationIssue 0.5 [node_q] impact none | "
                      "No explicit output mode configured";
std::string unpersisted(const char* n) {
  return std::string("SPARK_CACHE_WITHOUT_UNPERSIST MEDIUM ReliabilityRisk 0.55 [node_c] impact -/150/- | ") + n +
         " cache()/persist() call(s) with no matching unpersist()";
}
const std::vector<std::string> kStreamingMetrics{"is_streaming=1", "checkpoint_location_configured=1"};

class SparkStreaming : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SparkStreaming, Judges) { expect_outcome(SparkStreamingAnalyzer(), GetParam(), 0.78f); }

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

}  // namespace
}  // namespace dadeduzevov::testing
