#include "core/analyzers/spark_shuffle.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov::testing {
namespace {

TransformNode config(PropertyValue partitions) {
  return marker("node_s", "spark_shuffle_config", {{"shuffle_partitions", partitions}});
}
// A configuration node followed by n wide nodes node_w0 ...
std::vector<TransformNode> job(std::optional<PropertyValue> partitions, int wide) {
  std::vector<TransformNode> nodes;
  if (partitions) nodes.push_back(config(*partitions));
  for (int i = 0; i < wide; ++i) {
    nodes.push_back(marker(fmt::format("node_w{}", i), "spark_wide_transform", {{"op", text_value("groupby")}}));
  }
  return nodes;
}
std::string wide_ids(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += fmt::format("{}node_w{}", i ? " " : "", i);
  return out;
}

const char* kNoWide = "No shuffle-triggering transformations detected";
std::string too_low(const char* p, int wide) {
  return fmt::format("SPARK_SHUFFLE_PARTITIONS_TOO_LOW HIGH PerformanceRisk 0.72 [{}] impact 2/-/- | "
                     "spark.sql.shuffle.partitions is very low ({})", wide_ids(wide), p);
}
std::string excessive(const char* p) {
  return fmt::format("SPARK_SHUFFLE_PARTITIONS_EXCESSIVE MEDIUM PerformanceRisk 0.65 [] impact 1.3/-/- | "
                     "spark.sql.shuffle.partitions is very high ({})", p);
}
std::string unconfigured(int wide) {
  return fmt::format("SPARK_SHUFFLE_PARTITIONS_UNCONFIGURED MEDIUM ConfigurationIssue 0.6 [{}] impact 1.4/-/- | "
                     "spark.sql.shuffle.partitions left at the default (200)", wide_ids(wide));
}
std::string many(int wide) {
  return fmt::format("SPARK_MULTIPLE_WIDE_TRANSFORMS HIGH CostRisk 0.7 [{}] impact 1.8/400/- | "
                     "{} wide (shuffle-triggering) transformations detected", wide_ids(wide), wide);
}
std::vector<std::string> metrics(const char* wide, const char* partitions = nullptr) {
  std::vector<std::string> m{std::string("wide_transform_count=") + wide};
  if (partitions != nullptr) m.push_back(std::string("shuffle_partitions=") + partitions);
  return m;
}

class SparkShuffle : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SparkShuffle, Judges) { expect_outcome(SparkShuffleAnalyzer(), GetParam(), 0.75f); }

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
                     std::vector<TransformNode> nodes = job(kNull, 2);
                     nodes.push_back(marker("node_t", "spark_shuffle_config", {{"shuffle_partitions", uint_value(400)}}));
                     return nodes;
                   }()},
                   {},
                   {.findings = {unconfigured(2)}, .metrics = metrics("2"), .summary = "Found 1 shuffle configuration issue(s)"}}),
    case_name);

}  // namespace
}  // namespace dadeduzevov::testing
