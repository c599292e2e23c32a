/*
 * Tests the deployment analyzer's six configuration checks on a two-node graph. Each parameterized
 * case starts from settings that raise nothing and changes one or two of them. It then fixes the
 * finding ids, three presence flags stored as 0/1 metrics, and the summary. Two plain tests cover
 * the graph with no config, which yields one finding and no metrics, and a config that trips every
 * check, pinning all fields; the latter runs on an empty graph.
 */
#include "core/analyzers/deployment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// These six ids follow the order the analyzer emits them in, as the EverythingWrong case shows.
constexpr const char* kSmall = "DEPLOY_SMALL_MACHINE";
constexpr const char* kMaxWorkers = "DEPLOY_EXCESSIVE_MAX_WORKERS";
constexpr const char* kMinWorkers = "DEPLOY_HIGH_MIN_WORKERS";
constexpr const char* kRegion = "DEPLOY_NON_US_REGION";
constexpr const char* kAlgorithm = "DEPLOY_NO_AUTOSCALING_ALG";
constexpr const char* kEngine = "DEPLOY_NO_STREAMING_ENGINE";

// Settings that raise nothing; each case changes one or two of them.
DeploymentConfig good() {
  DeploymentConfig c;
  // The machine type is not small, the limits sit below the 500 and 50 thresholds, the region
  // starts with "us-", an algorithm is named and the engine is on.
  c.worker_machine_type = "n1-standard-8";
  c.max_workers = 100;
  c.min_workers = 2;
  c.region = "us-central1";
  c.autoscaling_algorithm = "THROUGHPUT_BASED";
  c.enable_streaming_engine = true;
  return c;
}

// This accepts any callable that edits the config by reference and returns the edited copy, so
// each case's change fits inside its one-line entry.
template <class F>
DeploymentConfig good_but(F change) {
  DeploymentConfig c = good();
  change(c);
  return c;
}

struct DeploymentCase {
  const char* label;
  DeploymentConfig config;
  std::vector<std::string> ids;
  // The flags are the three 0/1 metrics in their stored order.
  std::vector<double> flags;  // machine type, autoscaling, streaming engine
  std::string summary;
};

void PrintTo(const DeploymentCase& c, std::ostream* os) { *os << c.label; }

class Deployment : public ::testing::TestWithParam<DeploymentCase> {};

TEST_P(Deployment, ChecksTheSettings) {
  const DeploymentCase& c = GetParam();
  // Every case uses the same graph; only the config in its metadata changes.
  const AnalysisResult r = run(DeploymentAnalyzer(), graph_of({source(), sink()}, c.config));
  EXPECT_EQ(finding_ids(r), c.ids);
  // This guards the indexing just below against a short flags list.
  ASSERT_EQ(c.flags.size(), 3u);
  // has_autoscaling follows max_workers, not the algorithm: NoCeiling gives 0 and no finding,
  // while NoAlgorithm keeps 1 yet gets its finding. DeploymentConfig{} gives three zeros and, with
  // the engine off by default, the engine finding.
  EXPECT_EQ(metrics_of(r),
            (std::vector<std::pair<std::string, double>>{{"has_machine_type", c.flags[0]},
                                                         {"has_autoscaling", c.flags[1]},
                                                         {"has_streaming_engine", c.flags[2]}}));
  // The summary is kGood only when there are no findings; otherwise it states their count.
  EXPECT_EQ(r.summary, c.summary);
  EXPECT_EQ(r.confidence, 0.8f);
}

constexpr const char* kGood = "Deployment configuration looks good";
constexpr const char* kOne = "Found 1 deployment configuration issue(s)";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Deployment,
    ::testing::Values(
        DeploymentCase{"AllGood", good(), {}, {1, 1, 1}, kGood},
        DeploymentCase{"NothingSet", DeploymentConfig{}, {kAlgorithm, kEngine}, {0, 0, 0},
                       "Found 2 deployment configuration issue(s)"},
        DeploymentCase{"SmallMachine", good_but([](auto& c) { c.worker_machine_type = "e2-small"; }), {kSmall}, {1, 1, 1}, kOne},
        DeploymentCase{"MicroMachine", good_but([](auto& c) { c.worker_machine_type = "f1-micro"; }), {kSmall}, {1, 1, 1}, kOne},
        DeploymentCase{"MachineTypeIsCaseSensitive", good_but([](auto& c) { c.worker_machine_type = "E2-SMALL"; }), {},
                       {1, 1, 1}, kGood},
        DeploymentCase{"WorkerLimitsAtTheLimit", good_but([](auto& c) { c.max_workers = 500; c.min_workers = 50; }), {},
                       {1, 1, 1}, kGood},
        DeploymentCase{"WorkerLimitsBeyond", good_but([](auto& c) { c.max_workers = 501; c.min_workers = 51; }),
                       {kMaxWorkers, kMinWorkers}, {1, 1, 1}, "Found 2 deployment configuration issue(s)"},
        DeploymentCase{"EuropeanRegion", good_but([](auto& c) { c.region = "europe-west1"; }), {kRegion}, {1, 1, 1}, kOne},
        DeploymentCase{"AsianRegion", good_but([](auto& c) { c.region = "asia-east1"; }), {kRegion}, {1, 1, 1}, kOne},
        DeploymentCase{"RegionIsCaseSensitive", good_but([](auto& c) { c.region = "EUROPE-west1"; }), {}, {1, 1, 1}, kGood},
        // Autoscaling counts as set with a worker ceiling, whatever the algorithm.
        DeploymentCase{"NoAlgorithm", good_but([](auto& c) { c.autoscaling_algorithm.reset(); }), {kAlgorithm},
                       {1, 1, 1}, kOne},
        DeploymentCase{"NoCeiling", good_but([](auto& c) { c.max_workers.reset(); }), {}, {1, 0, 1}, kGood},
        DeploymentCase{"NoMachineType", good_but([](auto& c) { c.worker_machine_type.reset(); }), {}, {0, 1, 1}, kGood},
        DeploymentCase{"EngineOff", good_but([](auto& c) { c.enable_streaming_engine = false; }), {kEngine},
                       {1, 1, 0}, kOne},
        DeploymentCase{"EverythingWrong",
                       DeploymentConfig{60, 1000, "n1-small", "asia-south1", std::nullopt, false},
                       {kSmall, kMaxWorkers, kMinWorkers, kRegion, kAlgorithm, kEngine}, {1, 1, 0},
                       "Found 6 deployment configuration issue(s)"}),
    [](const ::testing::TestParamInfo<DeploymentCase>& info) { return std::string(info.param.label); });
// clang-format on

TEST(Deployment, WithoutSettingsOneFindingAndNoMetrics) {
  // graph_of without a deployment leaves the config nullopt, which is the case under test.
  const AnalysisResult r = run(DeploymentAnalyzer(), graph_of({source(), sink()}));
  expect_findings(
      r,
      {{"DEPLOY_NO_CONFIG",
        RiskSeverity::Medium,
        FindingType::ConfigurationIssue,
        "No deployment configuration provided",
        "Pipeline deployment settings (worker type, autoscaling, region) not specified. Will use Dataflow defaults.",
        {},
        "Provide deployment config: worker_machine_type, min/max_workers, region, streaming_engine setting",
        std::nullopt,
        0.8f}});
  // With no config the presence flags are absent, not zero.
  EXPECT_TRUE(r.metrics.empty());
  // The single DEPLOY_NO_CONFIG finding gives the same "Found 1" text as any one issue.
  EXPECT_EQ(r.summary, kOne);
  EXPECT_EQ(r.confidence, 0.8f);
}

TEST(Deployment, FindingsOfEveryCheck) {
  // The aggregate is positional: min_workers 60, max_workers 1000, the machine type, the region,
  // no algorithm and the engine off, as the finding titles confirm.
  const AnalysisResult r =
      run(DeploymentAnalyzer(),
          graph_of({}, DeploymentConfig{60, 1000, "n1-small", "asia-south1", std::nullopt, false}));
  // The two findings with no impact expect nullopt, which impact_text renders as "none" on both
  // sides.
  expect_findings(
      r,
      {{"DEPLOY_SMALL_MACHINE",
        RiskSeverity::Medium,
        FindingType::PerformanceRisk,
        "Small machine type: n1-small",
        "Small machine types (2-4 cores) may be under-provisioned for production. Consider n1-standard-8 or larger.",
        {},
        "Test pipeline with n1-standard-8 (8 vCPU, 30GB memory) for better GC and parallelism.",
        Impact{1.5, 200.0, {}},
        0.75f},
       {"DEPLOY_EXCESSIVE_MAX_WORKERS",
        RiskSeverity::Medium,
        FindingType::CostRisk,
        "Max workers set very high: 1000",
        "If autoscaling doesn't reach this limit, it's wasted provisioning budget. Set to expected peak + 10%.",
        {},
        "Right-size max_workers based on actual peak utilization. Monitor first month, then adjust.",
        Impact{{}, 500.0, {}},
        0.7f},
       {"DEPLOY_HIGH_MIN_WORKERS",
        RiskSeverity::Medium,
        FindingType::CostRisk,
        "Minimum workers always running: 60",
        "Minimum workers are always charged even when idle. For batch jobs, consider min_workers=1-2.",
        {},
        "For batch: min_workers=2, max_workers=1000. For streaming: min_workers=3-5 (fault tolerance).",
        Impact{{}, 1000.0, {}},
        0.8f},
       {"DEPLOY_NON_US_REGION",
        RiskSeverity::Low,
        FindingType::ConfigurationIssue,
        "Deployment in non-US region: asia-south1",
        "Regional deployment increases latency for US-based data sources. Costs also vary by region.",
        {},
        "Ensure all inputs and outputs are in the same region to avoid cross-region network costs.",
        Impact{1.2, 100.0, {}},
        0.65f},
       {"DEPLOY_NO_AUTOSCALING_ALG",
        RiskSeverity::Low,
        FindingType::ConfigurationIssue,
        "Autoscaling algorithm not specified",
        "Dataflow uses default PROPORTIONAL algorithm. For imbalanced topologies, consider THROUGHPUT_BASED.",
        {},
        "For fan-in/fan-out topologies: use 'autoscaling_algorithm': 'THROUGHPUT_BASED'",
        std::nullopt,
        0.6f},
       {"DEPLOY_NO_STREAMING_ENGINE",
        RiskSeverity::High,
        FindingType::PerformanceRisk,
        "Streaming Engine disabled",
        "Streaming Engine is highly recommended for streaming pipelines (2x performance, 30% cost reduction).",
        {},
        "Enable Streaming Engine in Dataflow job options: 'enable_streaming_engine': true",
        Impact{0.5, -500.0, {}},
        0.95f}});
}

}  // namespace
}  // namespace dadeduzevov
