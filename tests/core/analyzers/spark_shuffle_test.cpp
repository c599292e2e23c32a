/*
 * Checks how the Spark shuffle analyzer judges the `shuffle_partitions` setting against the number
 * of wide-transform marker nodes. `job` builds an optional configuration node `node_s` followed by
 * wide nodes `node_w0`…, and `wide_ids` rebuilds the same ids so expected findings list exactly
 * those nodes. Each finding factory fixes the rule's text and numbers. The table runs every case
 * through `expect_outcome`; the cases cover the boundaries of the too-low and excessive checks,
 * the unconfigured and many-wide counts, and non-integer settings.
 */
#include "core/analyzers/spark_shuffle.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Always id `node_s`; no expected finding names it.
NodeShape config(PropertyValue partitions) {
  return marker("node_s", "spark_shuffle_config", {{"shuffle_partitions", partitions}});
}
// A configuration node followed by n wide nodes node_w0 ...
std::vector<NodeShape> job(std::optional<PropertyValue> partitions, int wide) {
  // The configuration node comes first, so the wide ids start at `node_w0` whatever `partitions`
  // is.
  std::vector<NodeShape> nodes;
  if (partitions) nodes.push_back(config(*partitions));
  for (int i = 0; i < wide; ++i) {
    nodes.push_back(
        marker(fmt::format("node_w{}", i), "spark_wide_transform", {{"op", text_value("groupby")}}));
  }
  return nodes;
}
// Must stay in step with the ids `job` makes, because findings compare their node lists in this
// order.
std::vector<std::string> wide_ids(int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) ids.push_back(fmt::format("node_w{}", i));
  return ids;
}

// Used whenever there are no wide nodes, even if an excessive finding is present; otherwise the
// summary is "Found N shuffle configuration issue(s)", or with no findings "N wide
// transformation(s) detected; partitioning looks reasonable".
const char* kNoWide = "No shuffle-triggering transformations detected";
// Expected only when at least one wide node exists and the count is below 10: 9 and 0 are flagged,
// 10 is not, and 0 or 5 with no wide nodes are not.
ExpectedFinding too_low(const char* p, int wide) {
  return {
      "SPARK_SHUFFLE_PARTITIONS_TOO_LOW",
      RiskSeverity::High,
      FindingType::PerformanceRisk,
      fmt::format("spark.sql.shuffle.partitions is very low ({})", p),
      "With wide transformations (groupBy/join/...) present, this few shuffle partitions means each "
      "partition after the shuffle holds a large slice of data, risking executor spill/OOM and leaving most "
      "of the cluster's parallelism unused.",
      wide_ids(wide),
      "Raise shuffle.partitions so post-shuffle partition size targets roughly 128-200MB each, or enable "
      "Adaptive Query Execution (`spark.sql.adaptive.enabled=true`) to let Spark coalesce partitions "
      "automatically.",
      Impact{2.0, {}, {}},
      0.72f};
}
// Names no nodes and does not need wide nodes: 20000 is flagged on its own. 10000 passes and 10001
// is flagged.
ExpectedFinding excessive(const char* p) {
  return {"SPARK_SHUFFLE_PARTITIONS_EXCESSIVE",
          RiskSeverity::Medium,
          FindingType::PerformanceRisk,
          fmt::format("spark.sql.shuffle.partitions is very high ({})", p),
          "An excessive partition count means many small tasks, each with fixed scheduling overhead, and can "
          "produce large numbers of small output files downstream.",
          {},
          "Right-size shuffle.partitions to your data volume and cluster core count, or use AQE's coalescing "
          "instead of a large fixed value.",
          Impact{1.3, {}, {}},
          0.65f};
}
// Needs at least two wide nodes with no usable count: one wide node gives nothing, while two or
// three give this. Negative, float, text and boolean counts all count as unset.
ExpectedFinding unconfigured(int wide) {
  return {
      "SPARK_SHUFFLE_PARTITIONS_UNCONFIGURED",
      RiskSeverity::Medium,
      FindingType::ConfigurationIssue,
      "spark.sql.shuffle.partitions left at the default (200)",
      "Multiple wide transformations are present but `spark.sql.shuffle.partitions` is never set, so Spark "
      "uses its fixed default of 200 regardless of actual data volume or cluster size.",
      wide_ids(wide),
      "Set spark.sql.shuffle.partitions explicitly based on data volume (target ~128-200MB per partition "
      "after shuffle), or enable Adaptive Query Execution to size partitions automatically.",
      Impact{1.4, {}, {}},
      0.6f};
}
// Independent of the configuration: four wide nodes trigger it with or without a count, while
// three do not. Its `Impact` carries 400.0 in the second slot.
ExpectedFinding many(int wide) {
  return {
      "SPARK_MULTIPLE_WIDE_TRANSFORMS",
      RiskSeverity::High,
      FindingType::CostRisk,
      fmt::format("{} wide (shuffle-triggering) transformations detected", wide),
      "Each groupBy/join/distinct/repartition triggers a full shuffle. Several of them in one job compound "
      "cost and latency, especially if they operate on the same large DataFrame repeatedly.",
      wide_ids(wide),
      "Look for opportunities to combine transformations (e.g. a single groupBy with multiple aggregations "
      "instead of several passes), or cache an intermediate DataFrame that's reused across shuffles.",
      Impact{1.8, 400.0, {}},
      0.7f};
}
// The partitions metric appears only when the count was read as a non-negative integer.
std::vector<std::string> metrics(const char* wide, const char* partitions = nullptr) {
  std::vector<std::string> m{std::string("wide_transform_count=") + wide};
  if (partitions != nullptr) m.push_back(std::string("shuffle_partitions=") + partitions);
  return m;
}

class SparkShuffle : public ::testing::TestWithParam<MarkerCase> {};

// Each case from the table runs against a default-constructed analyzer.
TEST_P(SparkShuffle, Judges) { expect_outcome(SparkShuffleAnalyzer(), GetParam(), 0.75f); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SparkShuffle,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = metrics("0"), .summary = kNoWide}},
        MarkerCase{"ExcessiveWithoutWideNodes", {job(uint_value(20000), 0)}, {},
                   {.findings = {excessive("20000")}, .metrics = metrics("0", "20000"), .summary = kNoWide}},
        MarkerCase{"TooLow", {job(uint_value(9), 1)}, {},
                   {.findings = {too_low("9", 1)}, .metrics = metrics("1", "9"),
                    .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"LowestCalm", {job(uint_value(10), 1)}, {},
                   {.metrics = metrics("1", "10"),
                    .summary = "1 wide transformation(s) detected; partitioning looks reasonable"}},
        MarkerCase{"ZeroWithWide", {job(uint_value(0), 1)}, {},
                   {.findings = {too_low("0", 1)}, .metrics = metrics("1", "0"),
                    .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"ZeroWithoutWide", {job(uint_value(0), 0)}, {}, {.metrics = metrics("0", "0"), .summary = kNoWide}},
        MarkerCase{"FiveWithoutWide", {job(uint_value(5), 0)}, {}, {.metrics = metrics("0", "5"), .summary = kNoWide}},
        MarkerCase{"HighestCalm", {job(uint_value(10000), 1)}, {},
                   {.metrics = metrics("1", "10000"),
                    .summary = "1 wide transformation(s) detected; partitioning looks reasonable"}},
        MarkerCase{"JustExcessive", {job(uint_value(10001), 1)}, {},
                   {.findings = {excessive("10001")}, .metrics = metrics("1", "10001"),
                    .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"UnconfiguredOneWide", {job(kNull, 1)}, {},
                   {.metrics = metrics("1"), .summary = "1 wide transformation(s) detected; partitioning looks reasonable"}},
        MarkerCase{"UnconfiguredThreeWide", {job(kNull, 3)}, {},
                   {.findings = {unconfigured(3)}, .metrics = metrics("3"),
                    .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"UnconfiguredFourWide", {job(kNull, 4)}, {},
                   {.findings = {unconfigured(4), many(4)}, .metrics = metrics("4"),
                    .summary = "Found 2 shuffle configuration issue(s)"}},
        MarkerCase{"ConfiguredFourWide", {job(uint_value(200), 4)}, {},
                   {.findings = {many(4)}, .metrics = metrics("4", "200"), .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"NoConfigurationNode", {job(std::nullopt, 2)}, {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}},
        // A count of another JSON type is no count.
        MarkerCase{"NegativeCount", {job(int_value(-1), 2)}, {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"FloatCount", {job(200.0, 2)}, {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"TextCount", {job(text_value("200"), 2)}, {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}},
        MarkerCase{"FlagCount", {job(true, 2)}, {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}},
        // Only the first configuration node is read.
        MarkerCase{"FirstConfigurationOnly",
                   {[] {
                     // The first configuration node holds null, so the count counts as unset.
                     std::vector<NodeShape> nodes = job(kNull, 2);
                     // This later node's valid count of 400 is ignored, so the result stays
                     // "unconfigured" with no partitions metric.
                     nodes.push_back(marker("node_t", "spark_shuffle_config", {{"shuffle_partitions", uint_value(400)}}));
                     return nodes;
                   }()},
                   {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}}),
    case_name);
// clang-format on

}  // namespace
}  // namespace dadeduzevov
