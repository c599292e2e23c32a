#include "core/analyzers/flink_checkpoint.h"

#include <gtest/gtest.h>

#include "tests/core/analyzers/marker_graphs.h"

namespace dadeduzevov::testing {
namespace {

const std::map<std::string, std::string> kStateful{{"has_state", "true"}};

TransformNode config(Props props) { return marker("node_c", "flink_checkpoint_config", std::move(props)); }
Props settings(PropertyValue interval, PropertyValue mode, PropertyValue timeout) {
  return {{"interval_ms", interval}, {"mode", mode}, {"timeout_ms", timeout}, {"min_pause_ms", kNull}};
}
Props good_with_interval(PropertyValue interval) {
  return settings(interval, text_value("EXACTLY_ONCE"), uint_value(120000));
}

const char* kMode = "FLINK_CHECKPOINT_MODE_UNSPECIFIED LOW ConfigurationIssue 0.55 [node_c] impact none | "
                    "Checkpointing mode not explicitly set";
const char* kTimeout = "FLINK_CHECKPOINT_NO_TIMEOUT_CONFIGURED LOW ConfigurationIssue 0.55 [node_c] impact none | "
                       "No explicit checkpoint timeout configured";
const char* kReasonable = "Checkpointing is configured and looks reasonable";

std::string aggressive(const char* ms) {
  return std::string("FLINK_CHECKPOINT_INTERVAL_TOO_AGGRESSIVE HIGH PerformanceRisk 0.75 [node_c] impact 1.3/-/- | "
                     "Checkpoint interval is very aggressive (") + ms + "ms)";
}
std::string too_long(const char* minutes) {
  return std::string("FLINK_CHECKPOINT_INTERVAL_TOO_LONG MEDIUM ReliabilityRisk 0.7 [node_c] impact -/-/5 | "
                     "Checkpoint interval is very long (") + minutes + " minutes)";
}

class FlinkCheckpoint : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FlinkCheckpoint, Judges) { expect_outcome(FlinkCheckpointAnalyzer(), GetParam(), 0.8f); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FlinkCheckpoint,
    ::testing::Values(
        MarkerCase{"EmptyGraph", {}, {}, {.metrics = {"checkpointing_configured=0"},
                   .summary = "No checkpointing configuration detected (stateless pipeline)"}},
        MarkerCase{"StatefulWithoutCheckpointing", {{marker("node_k", "flink_keyed_state")}, kStateful}, {},
                   {.findings = {"FLINK_CHECKPOINT_DISABLED CRITICAL ReliabilityRisk 0.85 [] impact -/-/100 | "
                                 "Stateful Flink pipeline without checkpointing enabled"},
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
                   {.findings = {aggressive("500"),
                                 "FLINK_CHECKPOINT_AT_LEAST_ONCE MEDIUM ReliabilityRisk 0.65 [node_c] impact none | "
                                 "Checkpointing mode is AT_LEAST_ONCE",
                                 kTimeout},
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

TEST(FlinkCheckpointTexts, DisabledFindingCarriesItsAdvice) {
  PipelineIR ir = build({{}, kStateful});
  const AnalysisContext context{std::move(ir), std::nullopt};
  const AnalysisResult r = FlinkCheckpointAnalyzer().analyze(context).value();
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].recommendation,
            "Call `env.enable_checkpointing(<interval_ms>, CheckpointingMode.EXACTLY_ONCE)` before executing "
            "the job. A 30-120s interval is a reasonable starting point for most workloads.");
}

}  // namespace
}  // namespace dadeduzevov::testing
