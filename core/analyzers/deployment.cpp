/*
 * Checks the deployment settings recorded in the pipeline's metadata. Without settings, the result
 * holds only the DEPLOY_NO_CONFIG finding and no metrics. With settings, up to six checks append
 * findings in check order, and three 0/1 metrics record which settings are present. The summary
 * gives the number of findings, or says the configuration looks good when there are none.
 */
#include "core/analyzers/deployment.h"

#include "core/analyzer/finding_text.h"
#include "core/support/format.h"

namespace dadeduzevov {
namespace {

// Output contract, in check order; a title with {} takes the setting as it
// is stored.
constexpr FindingText kNoConfig{
    .id = "DEPLOY_NO_CONFIG",
    .severity = RiskSeverity::Medium,
    .type = FindingType::ConfigurationIssue,
    .title = "No deployment configuration provided",
    .description =
        "Pipeline deployment settings (worker type, autoscaling, region) not specified. "
        "Will use Dataflow defaults.",
    .recommendation =
        "Provide deployment config: worker_machine_type, min/max_workers, region, "
        "streaming_engine setting",
    .impact = std::nullopt,
    .confidence = 0.8f};

constexpr FindingText kSmallMachine{
    .id = "DEPLOY_SMALL_MACHINE",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Small machine type: {}",
    .description =
        "Small machine types (2-4 cores) may be under-provisioned for production. "
        "Consider n1-standard-8 or larger.",
    .recommendation =
        "Test pipeline with n1-standard-8 (8 vCPU, 30GB memory) for better GC and "
        "parallelism.",
    .impact = Impact{1.5, 200.0, std::nullopt},
    .confidence = 0.75f};

constexpr std::uint64_t kMaxWorkersLimit = 500;  // more fires
constexpr FindingText kExcessiveMaxWorkers{
    .id = "DEPLOY_EXCESSIVE_MAX_WORKERS",
    .severity = RiskSeverity::Medium,
    .type = FindingType::CostRisk,
    .title = "Max workers set very high: {}",
    .description =
        "If autoscaling doesn't reach this limit, it's wasted provisioning budget. Set "
        "to expected peak + 10%.",
    .recommendation =
        "Right-size max_workers based on actual peak utilization. Monitor first "
        "month, then adjust.",
    .impact = Impact{std::nullopt, 500.0, std::nullopt},
    .confidence = 0.7f};

constexpr std::uint64_t kMinWorkersLimit = 50;  // more fires
constexpr FindingText kHighMinWorkers{
    .id = "DEPLOY_HIGH_MIN_WORKERS",
    .severity = RiskSeverity::Medium,
    .type = FindingType::CostRisk,
    .title = "Minimum workers always running: {}",
    .description =
        "Minimum workers are always charged even when idle. For batch jobs, consider "
        "min_workers=1-2.",
    .recommendation =
        "For batch: min_workers=2, max_workers=1000. For streaming: min_workers=3-5 "
        "(fault tolerance).",
    .impact = Impact{std::nullopt, 1000.0, std::nullopt},
    .confidence = 0.8f};

constexpr FindingText kNonUsRegion{
    .id = "DEPLOY_NON_US_REGION",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "Deployment in non-US region: {}",
    .description =
        "Regional deployment increases latency for US-based data sources. Costs also "
        "vary by region.",
    .recommendation =
        "Ensure all inputs and outputs are in the same region to avoid cross-region "
        "network costs.",
    .impact = Impact{1.2, 100.0, std::nullopt},
    .confidence = 0.65f};

constexpr FindingText kNoAutoscalingAlgorithm{
    .id = "DEPLOY_NO_AUTOSCALING_ALG",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "Autoscaling algorithm not specified",
    .description =
        "Dataflow uses default PROPORTIONAL algorithm. For imbalanced topologies, "
        "consider THROUGHPUT_BASED.",
    .recommendation =
        "For fan-in/fan-out topologies: use 'autoscaling_algorithm': "
        "'THROUGHPUT_BASED'",
    .impact = std::nullopt,
    .confidence = 0.6f};

constexpr FindingText kNoStreamingEngine{
    .id = "DEPLOY_NO_STREAMING_ENGINE",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "Streaming Engine disabled",
    .description =
        "Streaming Engine is highly recommended for streaming pipelines (2x performance, "
        "30% cost reduction).",
    .recommendation =
        "Enable Streaming Engine in Dataflow job options: 'enable_streaming_engine': "
        "true",
    .impact = Impact{0.5, -500.0, std::nullopt},
    .confidence = 0.95f};

constexpr std::string_view kSummaryGood = "Deployment configuration looks good";
constexpr std::string_view kSummaryIssues = "Found {} deployment configuration issue(s)";

// Case-sensitive, as the settings are stored.
bool contains_either(const std::optional<std::string>& text, std::string_view a, std::string_view b) {
  // An absent setting never matches. A present one matches on a plain substring, so "europe-west1"
  // contains "europe" but "EUROPE" does not.
  return text && (text->find(a) != std::string::npos || text->find(b) != std::string::npos);
}

template <class T>
Finding titled(const FindingText& text, const T& value) {
  Finding f = make_finding(text);
  f.title = format_text(text.title, value);
  return f;
}

// Turns a presence test into the 1.0 or 0.0 stored as a metric.
double flag(bool value) { return value ? 1.0 : 0.0; }

void check(const DeploymentConfig& config, AnalysisResult& result) {
  std::vector<Finding>& findings = result.findings;
  // This matches names such as "e2-small" or "f1-micro"; "n1-standard-2" is not flagged, even
  // though it has two cores.
  if (contains_either(config.worker_machine_type, "small", "micro")) {
    findings.push_back(titled(kSmallMachine, *config.worker_machine_type));
  }
  // The test is strict, so 500 workers pass and 501 fire; an unset limit never fires.
  if (config.max_workers && *config.max_workers > kMaxWorkersLimit) {
    findings.push_back(titled(kExcessiveMaxWorkers, *config.max_workers));
  }
  // 50 passes and 51 fires; the finding's title shows the number as stored.
  if (config.min_workers && *config.min_workers > kMinWorkersLimit) {
    findings.push_back(titled(kHighMinWorkers, *config.min_workers));
  }
  // Only the two substrings are tested, so "us-central1" and any region without them pass.
  if (contains_either(config.region, "europe", "asia")) {
    findings.push_back(titled(kNonUsRegion, *config.region));
  }
  // Fires whenever no algorithm is named, whatever the worker counts are.
  if (!config.autoscaling_algorithm) findings.push_back(make_finding(kNoAutoscalingAlgorithm));
  // This uses only the flag, so it fires for batch pipelines too, because no sources are looked
  // at.
  if (!config.enable_streaming_engine) findings.push_back(make_finding(kNoStreamingEngine));

  result.metrics.set("has_machine_type", flag(config.worker_machine_type.has_value()));
  // This is 1.0 when max_workers is set; autoscaling_algorithm does not affect it.
  result.metrics.set("has_autoscaling", flag(config.max_workers.has_value()));
  result.metrics.set("has_streaming_engine", flag(config.enable_streaming_engine));
}

}  // namespace

Result<AnalysisResult> DeploymentAnalyzer::analyze(const AnalysisContext& context) const {
  AnalysisResult result = start_result(*this);
  const std::optional<DeploymentConfig>& config = context.pipeline.metadata.deployment_config;
  if (config) {
    check(*config, result);
  } else {
    // An absent configuration yields exactly one finding, so the summary below reports 1 issue.
    result.findings.push_back(make_finding(kNoConfig));  // and no metrics at all
  }
  result.summary =
      result.findings.empty() ? std::string(kSummaryGood) : fill_in(kSummaryIssues, result.findings.size());
  result.confidence = 0.8f;
  return result;
}

}  // namespace dadeduzevov
