/*
 * Drives FlinkCheckpointAnalyzer through a table of marker graphs and checks the exact findings,
 * metrics and summary each one yields. Each case gives a graph shape (marker nodes plus a metadata
 * map), an optional profile and the expected outcome, and is handed with the analyzer to
 * expect_outcome. Checkpoint settings sit on one node_c marker whose properties come from
 * settings(), so every configuration finding names node_c, while the disabled-checkpointing
 * finding names no node. The cases pin the interval limits, the case-sensitive mode and state-flag
 * texts, values of the wrong JSON type counting as unset, and that only the first checkpoint node
 * is read.
 */
#include "core/analyzers/flink_checkpoint.h"

#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// Graph metadata that makes the job stateful. StateFlagIsCaseSensitive shows that "True" does not
// count. The config-only cases leave this map out and still get configuration findings, so those
// checks do not depend on the flag.
const std::map<std::string, std::string> kStateful{{"has_state", "true"}};

// Every checkpoint config node built here gets the id node_c, which is why the configuration
// findings below list node_c as their affected node.
NodeShape config(Props props) { return marker("node_c", "flink_checkpoint_config", std::move(props)); }
// Builds the four checkpoint properties. min_pause_ms is always null, so no case varies it.
// Passing kNull for a slot makes that setting count as unset: AllNull yields the same findings as
// an empty property map.
Props settings(PropertyValue interval, PropertyValue mode, PropertyValue timeout) {
  return {{"interval_ms", interval}, {"mode", mode}, {"timeout_ms", timeout}, {"min_pause_ms", kNull}};
}
// A mode of EXACTLY_ONCE with a 120000 ms timeout raises neither the mode, the at-least-once nor
// the timeout finding, so only the interval can produce a finding.
Props good_with_interval(PropertyValue interval) {
  return settings(interval, text_value("EXACTLY_ONCE"), uint_value(120000));
}

// Raised when the job is stateful but no checkpoint config node exists. Its affected-node list is
// empty because there is no config node to point at, and the summary switches from the stateless
// text to the stateful one.
const ExpectedFinding kDisabled{
    "FLINK_CHECKPOINT_DISABLED",
    RiskSeverity::Critical,
    FindingType::ReliabilityRisk,
    "Stateful Flink pipeline without checkpointing enabled",
    "This pipeline uses keyed/stateful operators (KeyedProcessFunction, ValueState, key_by, ...) but no "
    "`enable_checkpointing(...)` call was detected. Without checkpointing, a task failure loses all in-flight "
    "state and offsets -- there is no recovery point.",
    {},
    "Call `env.enable_checkpointing(<interval_ms>, CheckpointingMode.EXACTLY_ONCE)` before executing the job. A "
    "30-120s interval is a reasonable starting point for most workloads.",
    Impact{{}, {}, 100.0},
    0.85f};
// Raised when the mode is absent, null or not a string, as in AllNull, NoKeysAtAll and
// WrongJsonTypes with mode true. A lowercase string such as at_least_once counts as set and raises
// nothing.
const ExpectedFinding kMode{
    "FLINK_CHECKPOINT_MODE_UNSPECIFIED",
    RiskSeverity::Low,
    FindingType::ConfigurationIssue,
    "Checkpointing mode not explicitly set",
    "`enable_checkpointing(interval)` was called without an explicit CheckpointingMode. Flink defaults to "
    "EXACTLY_ONCE, but relying on the implicit default makes the guarantee easy to lose track of during "
    "refactors.",
    {"node_c"},
    "Pass the mode explicitly: `env.enable_checkpointing(interval_ms, CheckpointingMode.EXACTLY_ONCE)`.",
    std::nullopt,
    0.55f};
// Only the exact uppercase text AT_LEAST_ONCE triggers this. In the combined case the expectations
// list it after the interval finding and before the timeout one.
const ExpectedFinding kAtLeastOnce{
    "FLINK_CHECKPOINT_AT_LEAST_ONCE",
    RiskSeverity::Medium,
    FindingType::ReliabilityRisk,
    "Checkpointing mode is AT_LEAST_ONCE",
    "AT_LEAST_ONCE allows duplicate delivery of records on restore. This is only safe if every downstream sink "
    "is idempotent or deduplicates on a stable key.",
    {"node_c"},
    "Switch to CheckpointingMode.EXACTLY_ONCE unless throughput is checkpoint-bound and all sinks are verified "
    "idempotent.",
    std::nullopt,
    0.65f};
// Raised when timeout_ms is absent, null, text or a negative integer: both the text 120000 and -5
// trigger it. A timeout of 0 counts as configured and raises nothing.
const ExpectedFinding kTimeout{
    "FLINK_CHECKPOINT_NO_TIMEOUT_CONFIGURED",
    RiskSeverity::Low,
    FindingType::ConfigurationIssue,
    "No explicit checkpoint timeout configured",
    "Without `set_checkpoint_timeout(...)`, Flink's default (10 minutes) applies. For pipelines with large "
    "state, checkpoints that run long under load can be silently aborted right when they're most needed.",
    {"node_c"},
    "Set an explicit timeout via `env.get_checkpoint_config().set_checkpoint_timeout(<ms>)` sized to your "
    "largest expected state snapshot.",
    std::nullopt,
    0.55f};
// Summary for a configured node with no findings. The two no-config cases use their own stateless
// and stateful texts, and any finding switches the summary to "Found N checkpoint configuration
// issue(s)", with N the finding count.
const char* kReasonable = "Checkpointing is configured and looks reasonable";

// Built for intervals below 1000 ms, zero included: 999 and 0 trigger it, while 1000 does not. The
// title echoes the interval in ms as given, and the checkpoint_interval_ms metric is still
// reported alongside it.
ExpectedFinding aggressive(const char* ms) {
  return {"FLINK_CHECKPOINT_INTERVAL_TOO_AGGRESSIVE",
          RiskSeverity::High,
          FindingType::PerformanceRisk,
          std::string("Checkpoint interval is very aggressive (") + ms + "ms)",
          "Checkpointing more often than once per second forces frequent barrier alignment and state "
          "snapshotting, which competes with real processing for CPU/I/O and can increase backpressure under "
          "load.",
          {"node_c"},
          "Increase the checkpoint interval to at least a few seconds (commonly 30-120s) unless you have "
          "measured that this workload tolerates frequent snapshots.",
          Impact{1.3, {}, {}},
          0.75f};
}
// Built for intervals above 600000 ms, while exactly 600000 stays calm. The title shows whole
// minutes with the fraction dropped, so 600001 ms gives 10 and 3600000 ms gives 60.
ExpectedFinding too_long(const char* minutes) {
  return {"FLINK_CHECKPOINT_INTERVAL_TOO_LONG",
          RiskSeverity::Medium,
          FindingType::ReliabilityRisk,
          std::string("Checkpoint interval is very long (") + minutes + " minutes)",
          "A long checkpoint interval means a failure can lose or force replay of a correspondingly large "
          "window of state and events, increasing recovery time and duplicate-processing risk.",
          {"node_c"},
          "Reduce the interval so a worst-case restart replays a bounded, acceptable amount of data for your "
          "SLA -- 30-120s is typical for most streaming workloads.",
          Impact{{}, {}, 5.0},
          0.7f};
}

// Parameterised fixture. case_name, given as the name generator, names each instantiation.
class FlinkCheckpoint : public ::testing::TestWithParam<MarkerCase> {};

// The interval metric appears only for uint_value intervals: the float 60000.0 and int_value(-1)
// leave checkpoint_interval_ms out, while checkpointing_configured stays 1. With two config nodes
// only node_c, the first, is read, so node_d's 5 ms interval and null mode raise nothing.
TEST_P(FlinkCheckpoint, Judges) { expect_outcome(FlinkCheckpointAnalyzer(), GetParam(), 0.8f); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FlinkCheckpoint,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = {"checkpointing_configured=0"},
                   .summary = "No checkpointing configuration detected (stateless pipeline)"}},
        MarkerCase{"StatefulWithoutCheckpointing", {{marker("node_k", "flink_keyed_state")}, kStateful}, {},
                   {.findings = {kDisabled},
                    .metrics = {"checkpointing_configured=0"},
                    .summary = "Stateful pipeline with no checkpointing configured"}},
        // Only the exact text "true" makes a job stateful.
        MarkerCase{"StateFlagIsCaseSensitive", {{}, {{"has_state", "True"}}}, {},
                   {.metrics = {"checkpointing_configured=0"},
                    .summary = "No checkpointing configuration detected (stateless pipeline)"}},
        MarkerCase{"Reasonable", {{config(good_with_interval(uint_value(60000)))}, kStateful}, {},
                   {.metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=60000"}, .summary = kReasonable}},
        MarkerCase{"JustAggressive", {{config(good_with_interval(uint_value(999)))}}, {},
                   {.findings = {aggressive("999")}, .metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=999"},
                    .summary = "Found 1 checkpoint configuration issue(s)"}},
        MarkerCase{"ZeroIsAggressive", {{config(good_with_interval(uint_value(0)))}}, {},
                   {.findings = {aggressive("0")}, .metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=0"},
                    .summary = "Found 1 checkpoint configuration issue(s)"}},
        MarkerCase{"LowestCalm", {{config(good_with_interval(uint_value(1000)))}}, {},
                   {.metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=1000"}, .summary = kReasonable}},
        MarkerCase{"HighestCalm", {{config(good_with_interval(uint_value(600000)))}}, {},
                   {.metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=600000"}, .summary = kReasonable}},
        MarkerCase{"JustTooLong", {{config(good_with_interval(uint_value(600001)))}}, {},
                   {.findings = {too_long("10")}, .metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=600001"},
                    .summary = "Found 1 checkpoint configuration issue(s)"}},
        MarkerCase{"AnHour", {{config(good_with_interval(uint_value(3600000)))}}, {},
                   {.findings = {too_long("60")}, .metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=3600000"},
                    .summary = "Found 1 checkpoint configuration issue(s)"}},
        MarkerCase{"AllNull", {{config(settings(kNull, kNull, kNull))}}, {},
                   {.findings = {kMode, kTimeout}, .metrics = {"checkpointing_configured=1"},
                    .summary = "Found 2 checkpoint configuration issue(s)"}},
        MarkerCase{"NoKeysAtAll", {{config({})}}, {},
                   {.findings = {kMode, kTimeout}, .metrics = {"checkpointing_configured=1"},
                    .summary = "Found 2 checkpoint configuration issue(s)"}},
        MarkerCase{"AtLeastOnceAggressiveNoTimeout",
                   {{config(settings(uint_value(500), text_value("AT_LEAST_ONCE"), kNull))}}, {},
                   {.findings = {aggressive("500"), kAtLeastOnce, kTimeout},
                    .metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=500"},
                    .summary = "Found 3 checkpoint configuration issue(s)"}},
        MarkerCase{"ModeIsCaseSensitive", {{config(settings(uint_value(60000), text_value("at_least_once"), uint_value(0)))}},
                   {}, {.metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=60000"}, .summary = kReasonable}},
        // Values of another JSON type count as not set: a float interval, a
        // negative one, a mode that is no string, a timeout given as text.
        MarkerCase{"WrongJsonTypes",
                   {{config(settings(60000.0, true, text_value("120000")))}}, {},
                   {.findings = {kMode, kTimeout}, .metrics = {"checkpointing_configured=1"},
                    .summary = "Found 2 checkpoint configuration issue(s)"}},
        MarkerCase{"NegativeInterval", {{config(settings(int_value(-1), text_value("EXACTLY_ONCE"), int_value(-5)))}}, {},
                   {.findings = {kTimeout}, .metrics = {"checkpointing_configured=1"},
                    .summary = "Found 1 checkpoint configuration issue(s)"}},
        // Only the first checkpoint node counts.
        MarkerCase{"FirstNodeOnly",
                   {{config(good_with_interval(uint_value(60000))),
                     marker("node_d", "flink_checkpoint_config", settings(uint_value(5), kNull, kNull))}},
                   {}, {.metrics = {"checkpointing_configured=1", "checkpoint_interval_ms=60000"}, .summary = kReasonable}}),
    case_name);
// clang-format on

}  // namespace
}  // namespace dadeduzevov
