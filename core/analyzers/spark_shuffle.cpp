/*
 * Compares the configured spark.sql.shuffle.partitions, taken from the first shuffle-config
 * marker, with the number of wide-transformation markers. It reports partitions that are too few,
 * too many or unset, plus a separate finding when wide transformations pile up. The wide-node list
 * is gathered once, and its size drives every threshold. Its node ids are attached to each finding
 * except the excessive one, and both metrics and the summary come from the same count.
 */
#include "core/analyzers/spark_shuffle.h"

#include <optional>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"

namespace dadeduzevov {
namespace {

constexpr FindingText kTooLow{
    .id = "SPARK_SHUFFLE_PARTITIONS_TOO_LOW",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "spark.sql.shuffle.partitions is very low ({})",
    .description =
        "With wide transformations (groupBy/join/...) present, this few shuffle partitions "
        "means each partition after the shuffle holds a large slice of data, risking "
        "executor spill/OOM and leaving most of the cluster's parallelism unused.",
    .recommendation =
        "Raise shuffle.partitions so post-shuffle partition size targets roughly "
        "128-200MB each, or enable Adaptive Query Execution "
        "(`spark.sql.adaptive.enabled=true`) to let Spark coalesce partitions "
        "automatically.",
    .impact = Impact{2.0, std::nullopt, std::nullopt},
    .confidence = 0.72f};

constexpr FindingText kExcessive{
    .id = "SPARK_SHUFFLE_PARTITIONS_EXCESSIVE",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "spark.sql.shuffle.partitions is very high ({})",
    .description =
        "An excessive partition count means many small tasks, each with fixed scheduling "
        "overhead, and can produce large numbers of small output files downstream.",
    .recommendation =
        "Right-size shuffle.partitions to your data volume and cluster core count, or "
        "use AQE's coalescing instead of a large fixed value.",
    .impact = Impact{1.3, std::nullopt, std::nullopt},
    .confidence = 0.65f};

constexpr FindingText kUnconfigured{
    .id = "SPARK_SHUFFLE_PARTITIONS_UNCONFIGURED",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ConfigurationIssue,
    .title = "spark.sql.shuffle.partitions left at the default ({})",
    .description =
        "Multiple wide transformations are present but `spark.sql.shuffle.partitions` is "
        "never set, so Spark uses its fixed default of 200 regardless of actual data "
        "volume or cluster size.",
    .recommendation =
        "Set spark.sql.shuffle.partitions explicitly based on data volume (target "
        "~128-200MB per partition after shuffle), or enable Adaptive Query Execution to "
        "size partitions automatically.",
    .impact = Impact{1.4, std::nullopt, std::nullopt},
    .confidence = 0.6f};

constexpr FindingText kMultipleWide{
    .id = "SPARK_MULTIPLE_WIDE_TRANSFORMS",
    .severity = RiskSeverity::High,
    .type = FindingType::CostRisk,
    .title = "{} wide (shuffle-triggering) transformations detected",
    .description =
        "Each groupBy/join/distinct/repartition triggers a full shuffle. Several of them in "
        "one job compound cost and latency, especially if they operate on the same large "
        "DataFrame repeatedly.",
    .recommendation =
        "Look for opportunities to combine transformations (e.g. a single groupBy with "
        "multiple aggregations instead of several passes), or cache an intermediate "
        "DataFrame that's reused across shuffles.",
    .impact = Impact{1.8, 400.0, std::nullopt},
    .confidence = 0.7f};

// Bounds are strict: 10 partitions never count as too low, and 10000 never count as excessive.
constexpr std::uint64_t kMinPartitions = 10;       // below fires, with a wide node
constexpr std::uint64_t kMaxPartitions = 10000;    // above fires
// Only filled into the unconfigured finding's title; nothing here compares it with a configured
// value.
constexpr std::uint64_t kDefaultPartitions = 200;  // Spark's own default
constexpr std::size_t kUnconfiguredWideCount = 2;  // at least this many fires
constexpr std::size_t kManyWideCount = 4;          // at least this many fires

// Yields a value only when the first config marker exists and carries shuffle_partitions as a
// count. A config node without that property is therefore treated exactly like no config at all
// and can lead to the unconfigured finding.
std::optional<std::uint64_t> configured_partitions(const CustomNodeIndex& markers) {
  const TransformNode* config = markers.first("spark_shuffle_config");
  if (config == nullptr) return std::nullopt;
  return config->properties.get_count("shuffle_partitions");
}

}  // namespace

Result<AnalysisResult> SparkShuffleAnalyzer::analyze(const AnalysisContext& context) const {
  const CustomNodeIndex& markers = custom_node_index(context);
  const std::vector<const TransformNode*> wide = markers.nodes("spark_wide_transform");
  const std::size_t w = wide.size();
  AnalysisResult result = start_result(*this);
  result.confidence = 0.75f;
  result.metrics.set("wide_transform_count", static_cast<double>(w));

  if (const std::optional<std::uint64_t> partitions = configured_partitions(markers)) {
    result.metrics.set("shuffle_partitions", static_cast<double>(*partitions));
    // Too low needs at least one wide node; without one, a small value such as 5 falls through to
    // the excessive test and fires nothing.
    if (w >= 1 && *partitions < kMinPartitions) {
      result.findings.push_back(make_finding(kTooLow, ids_of(wide), *partitions));
    } else if (*partitions > kMaxPartitions) {
      // Raised regardless of the wide count, and it names no nodes because an empty id list is
      // passed.
      result.findings.push_back(make_finding(kExcessive, std::vector<std::string>(), *partitions));
    }
  } else if (w >= kUnconfiguredWideCount) {
    // Reached only when no partition count is configured; a single wide node is tolerated, while
    // two or more fire with Spark's default shown in the title.
    result.findings.push_back(make_finding(kUnconfigured, ids_of(wide), kDefaultPartitions));
  }
  // Independent of the partition checks, so four wide nodes with 5 partitions yield both the
  // too-low and the multiple-wide findings.
  if (w >= kManyWideCount) result.findings.push_back(make_finding(kMultipleWide, ids_of(wide), w));

  // With no wide nodes the summary is this fixed text, whatever findings were raised above.
  if (w == 0) {
    result.summary = "No shuffle-triggering transformations detected";
  } else {
    result.summary =
        count_summary(result, "Found {} shuffle configuration issue(s)",
                      fill_in("{} wide transformation(s) detected; partitioning looks reasonable", w));
  }
  return result;
}

}  // namespace dadeduzevov
