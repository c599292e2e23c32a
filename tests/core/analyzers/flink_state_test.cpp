/*
 * Checks FlinkStateAnalyzer against a table of marker graphs covering the state-backend choice and
 * each keyed-state node's key expression, optionally with a data profile. In these cases a backend
 * marker node_b yields one backend finding at most: heap-bound, deprecated or non-incremental
 * RocksDB. Keyed nodes with no backend node yield the unspecified-backend finding. Each keyed node
 * can also yield a hot-key or a measured-low-cardinality finding. The profile's key_cardinality
 * chooses between those two keyed findings and sets the hot-key severity and confidence, while the
 * metrics count keyed nodes and record whether a backend node exists.
 */
#include "core/analyzers/flink_state.h"

#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// The backend marker always has id node_b, so backend findings name node_b. incremental defaults
// to kNull, which the RocksDB cases treat like false.
NodeShape backend(PropertyValue name, PropertyValue incremental = kNull) {
  return marker("node_b", "flink_state_backend", {{"backend", name}, {"incremental", incremental}});
}
// Keyed-state marker whose key_expr is the text the key checks read. Non-text values such as kNull
// or uint_value(7) appear in findings as the key "unknown".
NodeShape keyed(std::string id, PropertyValue key) {
  return marker(std::move(id), "flink_keyed_state", {{"key_expr", key}});
}

// Summary when there are no findings; otherwise it reads "Found N state-related risk(s)". A
// backend whose name is not text still sets state_backend_configured=1 and raises no backend
// finding, as BackendNameNotText shows.
const char* kNone = "No state backend or keyed-state risks detected";
// Raised when keyed nodes exist but no backend node does. It names no node and is listed ahead of
// the per-key findings.
const ExpectedFinding kUnspecified{
    "FLINK_STATE_BACKEND_UNSPECIFIED",
    RiskSeverity::Medium,
    FindingType::ConfigurationIssue,
    "No explicit state backend configured",
    "This pipeline uses keyed state but no `set_state_backend(...)` call was found. The default varies by Flink "
    "version/cluster config, which makes state size and checkpoint behavior unpredictable across environments.",
    {},
    "Explicitly configure a state backend: EmbeddedRocksDBStateBackend for state that may exceed heap, "
    "HashMapStateBackend for small, fast-access state.",
    std::nullopt,
    0.65f};
// Raised for both RocksDBStateBackend and EmbeddedRocksDBStateBackend unless incremental is the
// JSON boolean true: false, null and the text "true" all trigger it.
const ExpectedFinding kNoIncremental{
    "FLINK_STATE_BACKEND_ROCKSDB_NO_INCREMENTAL",
    RiskSeverity::Medium,
    FindingType::PerformanceRisk,
    "RocksDB state backend without incremental checkpoints",
    "Without incremental checkpointing, RocksDB uploads the full state snapshot on every checkpoint instead of "
    "just the delta. As state grows, checkpoint duration and I/O grow with it.",
    {"node_b"},
    "Enable incremental checkpoints, e.g. `EmbeddedRocksDBStateBackend(True)` / "
    "`env.get_checkpoint_config().enable_incremental_checkpointing(True)`.",
    Impact{{}, 200.0, {}},
    0.65f};
// Only the exact name FsStateBackend maps here. It is the one backend-node finding without an
// impact estimate.
const ExpectedFinding kDeprecatedFs{
    "FLINK_STATE_BACKEND_DEPRECATED_FS",
    RiskSeverity::Low,
    FindingType::ConfigurationIssue,
    "FsStateBackend is deprecated",
    "FsStateBackend was deprecated in Flink 1.13+ in favor of the unified HashMapStateBackend (same semantics) "
    "plus a separate checkpoint storage configuration.",
    {"node_b"},
    "Migrate to HashMapStateBackend with `set_checkpoint_storage(...)` pointed at your durable filesystem.",
    std::nullopt,
    0.6f};
// Shared by HashMapStateBackend and MemoryStateBackend. The backend name is spliced into both the
// title and the description, so each backend produces its own text.
ExpectedFinding heap(const std::string& name) {
  return {
      "FLINK_STATE_BACKEND_HEAP_RISK",
      RiskSeverity::High,
      FindingType::ScalabilityRisk,
      "Heap-bound state backend in use: " + name,
      name +
          " keeps all state as Java objects on the JVM heap. If keyed state grows beyond available heap "
          "(many distinct keys, large per-key state, or long windows), the TaskManager will hit "
          "OutOfMemoryError.",
      {"node_b"},
      "Switch to EmbeddedRocksDBStateBackend for state that can grow large or is hard to bound in advance -- "
      "it spills to local disk instead of requiring everything in heap.",
      Impact{{}, {}, 100.0},
      0.7f};
}
// Severity and confidence follow the profile. No profile, or a profile without key_cardinality,
// gives High at 0.75. A stated cardinality of 0, 1000 or 99999 gives High at 0.85, and 100000
// drops to Medium at 0.85. The key appears with its original case, such as e.Customer_Id.
ExpectedFinding hot(RiskSeverity severity, float confidence, const std::string& id, const std::string& key) {
  return {
      "FLINK_KEYED_STATE_HOT_KEY_RISK",
      severity,
      FindingType::PerformanceRisk,
      "Keyed state on '" + key + "' may concentrate load",
      "`key_by(" + key +
          ")` partitions state by a domain that commonly has skewed cardinality (a few keys carry "
          "disproportionate traffic). Flink pins each key's state and processing to one subtask, so a hot key "
          "becomes a hot subtask.",
      {id},
      "Consider a two-stage key: shard the hot key with a salted sub-key for local aggregation, then re-key "
      "on the original field for the final combine.",
      Impact{2.5, {}, 5.0},
      confidence};
}
// Raised for each keyed node when key_cardinality lies between 1 and 999: 50 and 999 trigger it,
// while 0 and 1000 do not. This holds even for keys that match no hot-key word or are not text.
// The cardinality is written into the title and description as given.
ExpectedFinding low(const std::string& c, const std::string& id, const std::string& key) {
  return {
      "FLINK_KEYED_STATE_LOW_CARDINALITY_MEASURED",
      RiskSeverity::Critical,
      FindingType::PerformanceRisk,
      "Measured key cardinality (" + c + ") on key_by('" + key + "') is dangerously low",
      "The supplied data profile reports only " + c +
          " distinct key(s) for this keyed stream. Flink assigns each key to exactly one subtask's state, so "
          "this concentrates both processing and state on a handful of subtasks.",
      {id},
      "Add a synthetic sharding dimension to the key (e.g. hash(payload) % N) to spread keyed state across "
      "more subtasks.",
      Impact{4.0, {}, 100.0},
      0.88f};
}
// Expected metric strings in name=value form. keyed_state_count counts every keyed node, including
// those whose key is not text.
std::vector<std::string> metrics(const char* keyed_count, const char* backend_configured) {
  return {std::string("keyed_state_count=") + keyed_count,
          std::string("state_backend_configured=") + backend_configured};
}
// Parameterised fixture, with each instantiation named by case_name.
class FlinkState : public ::testing::TestWithParam<MarkerCase> {};

// The hot-key check lowercases the key text before its substring test. In KeyNamesAreLowerCased,
// Customer_Id and orgunit match, while region and storage_id do not. In KeyedWithoutBackend,
// user_id matches but ts does not.
TEST_P(FlinkState, Judges) { expect_outcome(FlinkStateAnalyzer(), GetParam(), 0.78f); }

// clang-format off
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
                   {.findings = {kDeprecatedFs},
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
                   {.findings = {kUnspecified, hot(RiskSeverity::High, 0.75f, "node_k1", "user_id")},
                    .metrics = metrics("2", "0"),
                    .summary = "Found 2 state-related risk(s)"}},
        MarkerCase{"KeyNamesAreLowerCased",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true),
                     keyed("node_k1", text_value("lambda e: e.Customer_Id")),
                     keyed("node_k2", text_value("lambda r: r.region")),
                     // A substring test: "org" inside "orgunit"; "storage" holds no listed word.
                     keyed("node_k3", text_value("lambda r: r.orgunit")),
                     keyed("node_k4", text_value("lambda r: r.storage_id"))}},
                   {},
                   {.findings = {hot(RiskSeverity::High, 0.75f, "node_k1", "lambda e: e.Customer_Id"),
                                 hot(RiskSeverity::High, 0.75f, "node_k3", "lambda r: r.orgunit")},
                    .metrics = metrics("4", "1"), .summary = "Found 2 state-related risk(s)"}},
        MarkerCase{"LowMeasuredCardinalityForEveryKey",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true),
                     keyed("node_k1", text_value("lambda r: r.region")), keyed("node_k2", kNull),
                     keyed("node_k3", uint_value(7))}},
                   DataProfile{.key_cardinality = 50},
                   {.findings = {low("50", "node_k1", "lambda r: r.region"), low("50", "node_k2", "unknown"),
                                 low("50", "node_k3", "unknown")},
                    .metrics = metrics("3", "1"), .summary = "Found 3 state-related risk(s)"}},
        MarkerCase{"HighestLowCardinality",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("region"))}},
                   DataProfile{.key_cardinality = 999},
                   {.findings = {low("999", "node_k", "region")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"ZeroCardinalityIsNotLow",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   DataProfile{.key_cardinality = 0},
                   {.findings = {hot(RiskSeverity::High, 0.85f, "node_k", "user")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"ThousandIsNotLow",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   DataProfile{.key_cardinality = 1000},
                   {.findings = {hot(RiskSeverity::High, 0.85f, "node_k", "user")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"JustBelowDowngrade",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   DataProfile{.key_cardinality = 99999},
                   {.findings = {hot(RiskSeverity::High, 0.85f, "node_k", "user")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"HighCardinalityDowngrades",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   DataProfile{.key_cardinality = 100000},
                   {.findings = {hot(RiskSeverity::Medium, 0.85f, "node_k", "user")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 state-related risk(s)"}},
        MarkerCase{"ProfileWithoutCardinalityIsNotMeasured",
                   {{backend(text_value("EmbeddedRocksDBStateBackend"), true), keyed("node_k", text_value("user"))}},
                   DataProfile{},
                   {.findings = {hot(RiskSeverity::High, 0.75f, "node_k", "user")}, .metrics = metrics("1", "1"),
                    .summary = "Found 1 state-related risk(s)"}}),
    case_name);
// clang-format on

}  // namespace
}  // namespace dadeduzevov
