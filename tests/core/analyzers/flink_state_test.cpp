#include "core/analyzers/flink_state.h"

#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov::testing {
namespace {

TransformNode backend(PropertyValue name, PropertyValue incremental = kNull) {
  return marker("node_b", "flink_state_backend", {{"backend", name}, {"incremental", incremental}});
}
TransformNode keyed(std::string id, PropertyValue key) {
  return marker(std::move(id), "flink_keyed_state", {{"key_expr", key}});
}

const char* kNone = "No state backend or keyed-state risks detected";
const char* kUnspecified = "FLINK_STATE_BACKEND_UNSPECIFIED MEDIUM ConfigurationIssue 0.65 [] impact none | "
                           "No explicit state backend configured";
const char* kNoIncremental = "FLINK_STATE_BACKEND_ROCKSDB_NO_INCREMENTAL MEDIUM PerformanceRisk 0.65 [node_b] "
                             "impact -/200/- | RocksDB state backend without incremental checkpoints";
std::string heap(const std::string& name) {
  return "FLINK_STATE_BACKEND_HEAP_RISK HIGH ScalabilityRisk 0.7 [node_b] impact -/-/100 | "
         "Heap-bound state backend in use: " + name;
}
std::string hot(const char* severity, const char* confidence, const std::string& id, const std::string& key) {
  return std::string("FLINK_KEYED_STATE_HOT_KEY_RISK ") + severity + " PerformanceRisk " + confidence + " [" + id +
         "] impact 2.5/-/5 | Keyed state on '" + key + "' may concentrate load";
}
std::string low(const char* c, const std::string& id, const std::string& key) {
  return std::string("FLINK_KEYED_STATE_LOW_CARDINALITY_MEASURED CRITICAL PerformanceRisk 0.88 [") + id +
         "] impact 4/-/100 | Measured key cardinality (" + c + ") on key_by('" + key + "') is dangerously low";
}
std::vector<std::string> metrics(const char* keyed_count, const char* backend_configured) {
  return {std::string("keyed_state_count=") + keyed_count, std::string("state_backend_configured=") + backend_configured};
}

class FlinkState : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FlinkState, Judges) { expect_outcome(FlinkStateAnalyzer(), GetParam(), 0.78f); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FlinkState,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = metrics("0", "0"), .summary = kNone}},
        MarkerCase{"HashMapOnHeap", {{backend(text_value("HashMapStateBackend"))}}, {},
                   {.findings = {heap("HashMapStateBackend")}, .metrics = metrics("0", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"MemoryOnHeap", {{backend(text_value("MemoryStateBackend"))}}, {},
                   {.findings = {heap("MemoryStateBackend")}, .metrics = metrics("0", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"FsDeprecated", {{backend(text_value("FsStateBackend"))}}, {},
                   {.findings = {"FLINK_STATE_BACKEND_DEPRECATED_FS LOW ConfigurationIssue 0.6 [node_b] impact none | "
                                 "FsStateBackend is deprecated"},
                    .metrics = metrics("0", "1"), .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"IncrementalRocksDb", {{backend(text_value("EmbeddedRocksDBStateBackend"), true)}}, {},
                   {.metrics = metrics("0", "1"), .summary = kNone}},
        MarkerCase{"RocksDbNotIncremental", {{backend(text_value("RocksDBStateBackend"), false)}}, {},
                   {.findings = {kNoIncremental}, .metrics = metrics("0", "1"), .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"RocksDbIncrementalUnknown", {{backend(text_value("EmbeddedRocksDBStateBackend"))}}, {},
                   {.findings = {kNoIncremental}, .metrics = metrics("0", "1"), .summary = "Found 1 state-related risk(s)"}},
        // A flag given as text is no flag.
        MarkerCase{"IncrementalAsText", {{backend(text_value("RocksDBStateBackend"), text_value("true"))}}, {},
                   {.findings = {kNoIncremental}, .metrics = metrics("0", "1"), .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"BackendNameNotText", {{backend(uint_value(1)), keyed("node_k", text_value("ts"))}}, {},
                   {.metrics = metrics("1", "1"), .summary = kNone}},
        MarkerCase{"KeyedWithoutBackend",
                   {{keyed("node_k1", text_value("user_id")), keyed("node_k2", text_value("ts"))}}, {},
                   {.findings = {kUnspecified, hot("HIGH", "0.75", "node_k1", "user_id")}, .metrics = metrics("2", "0"),
                    .summary = "Found 2 state-related risk(s)"}},
        MarkerCase{"KeyNamesAreLowerCased",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true),
                     keyed("node_k1", text_value("lambda e: e.Customer_Id")),
                     keyed("node_k2", text_value("lambda r: r.region")),
                     // A substring test: "org" inside "orgunit"; "storage" holds no listed word.
                     keyed("node_k3", text_value("lambda r: r.orgunit")),
                     keyed("node_k4", text_value("lambda r: r.storage_id"))}},
                   {},
                   {.findings = {hot("HIGH", "0.75", "node_k1", "lambda e: e.Customer_Id"),
                                 hot("HIGH", "0.75", "node_k3", "lambda r: r.orgunit")},
                    .metrics = metrics("4", "1"), .summary = "Found 2 state-related risk(s)"}},
        MarkerCase{"LowMeasuredCardinalityForEveryKey",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true),
                     keyed("node_k1", text_value("lambda r: r.region")), keyed("node_k2", kNull),
                     keyed("node_k3", uint_value(7))}},
                   50,
                   {.findings = {low("50", "node_k1", "lambda r: r.region"), low("50", "node_k2", "unknown"),
                                 low("50", "node_k3", "unknown")},
                    .metrics = metrics("3", "1"), .summary = "Found 3 state-related risk(s)"}},
        MarkerCase{"HighestLowCardinality",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("region"))}},
                   999, {.findings = {low("999", "node_k", "region")}, .metrics = metrics("1", "1"),
                         .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"ZeroCardinalityIsNotLow",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   0, {.findings = {hot("HIGH", "0.85", "node_k", "user")}, .metrics = metrics("1", "1"),
                       .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"ThousandIsNotLow",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   1000, {.findings = {hot("HIGH", "0.85", "node_k", "user")}, .metrics = metrics("1", "1"),
                          .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"JustBelowDowngrade",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   99999, {.findings = {hot("HIGH", "0.85", "node_k", "user")}, .metrics = metrics("1", "1"),
                           .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"HighCardinalityDowngrades",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   100000, {.findings = {hot("MEDIUM", "0.85", "node_k", "user")}, .metrics = metrics("1", "1"),
                            .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"ProfileWithoutCardinalityIsNotMeasured",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   std::nullopt, {.findings = {hot("HIGH", "0.75", "node_k", "user")}, .metrics = metrics("1", "1"),
                                  .summary = "Found 1 state-related risk(s)"},
                   true}),
    case_name);

TEST(FlinkStateTexts, FormattedDescriptionsCarryTheirValues) {
  PipelineIR ir = build({{backend(text_value("HashMapStateBackend")), keyed("node_k", text_value("lambda r: r.user_id"))}});
  AnalysisContext context{ir, std::nullopt};
  AnalysisResult r = FlinkStateAnalyzer().analyze(context).value();
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].description,
            "HashMapStateBackend keeps all state as Java objects on the JVM heap. If keyed state grows beyond "
            "available heap (many distinct keys, large per-key state, or long windows), the TaskManager will hit "
            "OutOfMemoryError.");
  EXPECT_EQ(r.findings[1].description,
            "`key_by(lambda r: r.user_id)` partitions state by a domain that commonly has skewed cardinality (a few "
            "keys carry disproportionate traffic). Flink pins each key's state and processing to one subtask, so a "
            "hot key becomes a hot subtask.");

  context.data_profile = cardinality_profile(7);
  r = FlinkStateAnalyzer().analyze(context).value();
  EXPECT_EQ(r.findings[1].description,
            "The supplied data profile reports only 7 distinct key(s) for this keyed stream. Flink assigns each key "
            "to exactly one subtask's state, so this concentrates both processing and state on a handful of "
            "subtasks.");
}

}  // namespace
}  // namespace dadeduzevov::testing
