/*
 * Checks the first Spark streaming-query marker for checkpoint, trigger, output-mode and
 * aggregation settings, and the first cache-usage marker for cache calls left without unpersist.
 * analyze records whether a query marker exists and hands each marker it finds to judge_query or
 * judge_cache. Those functions append findings and metrics to the shared result, with the query's
 * findings placed before the cache finding. Every boolean property is read as an optional flag, so
 * a missing flag counts as false.
 */
#include "core/analyzers/spark_streaming.h"

#include <optional>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"

namespace dadeduzevov {
namespace {

constexpr FindingText kNoCheckpointLocation{
    .id = "SPARK_STREAMING_NO_CHECKPOINT_LOCATION",
    .severity = RiskSeverity::Critical,
    .type = FindingType::ReliabilityRisk,
    .title = "Streaming query has no checkpointLocation",
    .description =
        "This writeStream query has no `.option(\"checkpointLocation\", ...)`. Without a "
        "checkpoint location, Spark cannot persist source offsets or state store data, so "
        "a restart re-reads from the source's default starting point and can duplicate or "
        "drop data.",
    .recommendation =
        "Add `.option(\"checkpointLocation\", \"<durable-path>\")` to every writeStream "
        "query -- this is required for exactly-once/at-least-once recovery guarantees.",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.85f};

constexpr FindingText kNoTrigger{
    .id = "SPARK_STREAMING_NO_TRIGGER",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "No explicit trigger configured",
    .description =
        "Without `.trigger(...)`, Spark uses the default micro-batch trigger, which starts "
        "a new batch as soon as the previous one finishes. For high-throughput sources this "
        "can starve cluster resources with back-to-back micro-batches and makes batch "
        "cadence unpredictable.",
    .recommendation =
        "Set an explicit trigger, e.g. `.trigger(processingTime=\"30 seconds\")`, sized "
        "to your latency/throughput tradeoff.",
    .impact = std::nullopt,
    .confidence = 0.55f};

constexpr FindingText kAppendAggregation{
    .id = "SPARK_AGGREGATION_APPEND_MODE_INCOMPATIBLE",
    .severity = RiskSeverity::High,
    .type = FindingType::ReliabilityRisk,
    .title = "Streaming aggregation with append output mode and no watermark",
    .description =
        "This query aggregates (groupBy) over a stream, uses (or defaults to) "
        "outputMode(\"append\"), and has no `.withWatermark(...)`. Spark Structured "
        "Streaming does not support append mode for aggregations unless a watermark bounds "
        "when a group is considered final -- this combination fails at query start with an "
        "AnalysisException.",
    .recommendation =
        "Either add `.withWatermark(\"event_time\", \"<threshold>\")` before the "
        "aggregation and keep append mode, or switch to "
        "outputMode(\"update\")/outputMode(\"complete\") if you don't need append "
        "semantics.",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.8f};

constexpr FindingText kNoOutputMode{
    .id = "SPARK_STREAMING_NO_OUTPUT_MODE",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "No explicit output mode configured",
    .description =
        "Without `.outputMode(...)`, Spark defaults to \"append\". Relying on the implicit "
        "default makes it easy to end up with the wrong semantics after the query is later "
        "changed to include an aggregation.",
    .recommendation =
        "Set the output mode explicitly: append, update, or complete, based on the "
        "query's semantics.",
    .impact = std::nullopt,
    .confidence = 0.5f};

constexpr FindingText kCacheWithoutUnpersist{
    .id = "SPARK_CACHE_WITHOUT_UNPERSIST",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ReliabilityRisk,
    .title = "{} cache()/persist() call(s) with no matching unpersist()",
    .description =
        "Cached/persisted DataFrames stay in executor memory/disk until explicitly "
        "unpersisted or evicted by LRU. In a long-running or streaming job, repeatedly "
        "caching new DataFrames without releasing old ones accumulates storage pressure "
        "over time.",
    .recommendation =
        "Call `.unpersist()` once a cached DataFrame is no longer needed, or use a "
        "`with`-style scope/context to tie its lifetime to the code that needs it.",
    .impact = Impact{std::nullopt, 150.0, std::nullopt},
    .confidence = 0.55f};

// No checkpoint and no trigger each add a finding on their own; the aggregation and output-mode
// checks then add at most one more between them.
void judge_query(const TransformNode& query, AnalysisResult& result) {
  const Properties& p = query.properties;
  const bool checkpoint = p.get_flag("has_checkpoint_location") == true;
  const std::optional<std::string_view> mode = p.get_text("output_mode");
  // Set only when a query marker exists; without one this metric is not recorded at all.
  result.metrics.set("checkpoint_location_configured", checkpoint ? 1.0 : 0.0);
  if (!checkpoint) result.findings.push_back(make_finding(kNoCheckpointLocation, query.id));
  if (p.get_flag("trigger_configured") != true) {
    result.findings.push_back(make_finding(kNoTrigger, query.id));
  }
  // Without a mode Spark appends, so an unwatermarked aggregation fails either way.
  if (p.get_flag("has_aggregation") == true && p.get_flag("has_watermark") != true &&
      mode.value_or("append") == "append") {
    // With aggregation, no watermark and no mode, only this finding is raised; the else branch
    // keeps the missing-mode notice from duplicating it.
    result.findings.push_back(make_finding(kAppendAggregation, query.id));
  } else if (!mode) {
    result.findings.push_back(make_finding(kNoOutputMode, query.id));
  }
}

// A missing cache_call_count becomes 0, which is still recorded as the metric but never fires. Any
// positive count without has_unpersist set to true fires, e.g. 3 calls give "3 cache()/persist()
// call(s) with no matching unpersist()".
void judge_cache(const TransformNode& cache, AnalysisResult& result) {
  const std::uint64_t calls = cache.properties.get_count("cache_call_count").value_or(0);
  result.metrics.set("cache_call_count", static_cast<double>(calls));
  if (calls > 0 && cache.properties.get_flag("has_unpersist") != true) {
    result.findings.push_back(make_finding(kCacheWithoutUnpersist, cache.id, calls));
  }
}

}  // namespace

Result<AnalysisResult> SparkStreamingAnalyzer::analyze(const AnalysisContext& context) const {
  const CustomNodeIndex& markers = custom_node_index(context);
  AnalysisResult result = start_result(*this);
  result.confidence = 0.78f;
  // Only the node returned by first is judged; any further streaming queries add no findings.
  const TransformNode* query = markers.first("spark_streaming_query");
  result.metrics.set("is_streaming", query != nullptr ? 1.0 : 0.0);
  if (query != nullptr) judge_query(*query, result);
  // The cache marker is judged whether or not a streaming query exists, so a batch job can still
  // get the cache finding.
  if (const TransformNode* cache = markers.first("spark_cache_usage")) judge_cache(*cache, result);

  // The counted template reports findings from both the query and the cache checks together.
  result.summary = count_summary(result, "Found {} streaming/caching configuration issue(s)",
                                 "Streaming/caching configuration looks reasonable");
  return result;
}

}  // namespace dadeduzevov
