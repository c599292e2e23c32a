/*
 * Prices three parts of a month's run with the rates in its CostRules: compute from the node
 * count, shuffle from the gibibytes shuffled, and state from the gibibytes stored. It reports them
 * as four metrics, at most two findings and a one-line summary. The data profile replaces the
 * fixed per-shuffle or per-stateful-step volume only when it has the fields that estimate needs;
 * otherwise the heuristics below apply. The confidence and the summary's last part depend only on
 * whether a profile was given.
 */
#include "core/analyzers/cost.h"

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"

namespace dadeduzevov {
namespace {

// Output contract. Both impacts are a share of the cost they describe and
// are set where the finding is made.
constexpr std::size_t kMaxShuffles = 3;  // more fires
constexpr FindingText kMultipleShuffles{
    .id = "COST_MULTIPLE_SHUFFLES",
    .severity = RiskSeverity::High,
    .type = FindingType::CostRisk,
    .title = "Multiple shuffle operations ({}) detected",
    .description = "Each shuffle is expensive. Multiple shuffles multiply the cost.",
    .recommendation =
        "Reorganize the pipeline to minimize shuffles. Pre-aggregate before joins when "
        "possible.",
    .impact = std::nullopt,
    .confidence = 0.8f};
// The shuffle finding's cost delta is 40% of the shuffle cost, for example 400 for a shuffle cost
// of 1000.
constexpr double kShuffleSavingShare = 0.4;

constexpr FindingText kStateStorage{
    .id = "COST_STATE_STORAGE",
    .severity = RiskSeverity::Medium,
    .type = FindingType::CostRisk,
    .title = "Stateful operations ({}) contribute to state storage cost",
    .description =
        "Estimated state storage cost: ${}/month. This can grow significantly with long "
        "allowed lateness.",
    .recommendation =
        "Reduce allowed lateness and implement state cleanup strategies to minimize "
        "state storage.",
    .impact = std::nullopt,
    .confidence = 0.7f};
constexpr double kStateSavingShare = 0.3;

// The six slots are filled in order: total, level, compute, shuffle, state, and the profile
// suffix.
constexpr std::string_view kSummary =
    "Estimated monthly cost: ${} ({}) | Compute: ${} | Shuffle: ${} | State: ${}{}";
constexpr std::string_view kWithProfile = " | informed by data profile";
constexpr std::string_view kWithoutProfile = " | rough heuristic (no data profile supplied)";

// Heuristics where the profile does not measure the volume.
constexpr double kWorkerHoursPerNode = 10.0;
constexpr double kShuffleGbPerShuffle = 50.0;
constexpr double kStateGbPerStatefulStep = 10.0;
// 30 days × 86,400 seconds.
constexpr double kSecondsPerMonth = 2592000.0;  // 30 days
// 2^-30 turns bytes into GiB.
constexpr double kGibPerByte = 0x1p-30;

std::string_view cost_level(double total) {
  // The bands are half-open, so exactly 100 is "moderate" and 1999.9 is "high".
  if (total < 100.0) return "low";
  if (total < 500.0) return "moderate";
  if (total < 2000.0) return "high";
  return "very high";  // NaN included
}

// Only the monthly cost delta is set; latency and affected share stay empty.
Impact cost_delta(double value) { return Impact{std::nullopt, value, std::nullopt}; }

}  // namespace

Result<AnalysisResult> CostAnalyzer::analyze(const AnalysisContext& context) const {
  const PipelineIR& ir = context.pipeline;
  const NodeCounts& counts = graph_facts(context).counts();
  const auto nodes = static_cast<double>(ir.nodes.size());
  const auto shuffles = static_cast<double>(counts.shuffles);
  const auto stateful = static_cast<double>(counts.stateful_pardos);
  const std::optional<DataProfile>& profile = context.data_profile;

  // Every product is evaluated left to right as written, so the printed
  // figures do not depend on how the compiler might regroup them.
  double shuffle_gb = shuffles * kShuffleGbPerShuffle;
  // Both fields are needed: 1000 elements/s × 512 bytes = 512,000 B/s, times 2,592,000 s and
  // 2^-30, gives about 1235.96 GiB per shuffle, which is then multiplied by the shuffle count.
  // With no shuffles the volume is 0 whatever the profile says.
  if (profile && profile->estimated_throughput_per_sec && profile->average_element_size_bytes) {
    const double bytes_per_sec =
        *profile->estimated_throughput_per_sec * static_cast<double>(*profile->average_element_size_bytes);
    shuffle_gb = bytes_per_sec * kSecondsPerMonth * kGibPerByte * shuffles;
  }
  // A profiled state size is used even when the graph has no stateful step, which adds a state
  // cost with no state finding.
  const double state_gb = profile && profile->estimated_state_size_gb ? *profile->estimated_state_size_gb
                                                                      : stateful * kStateGbPerStatefulStep;

  // For example, 12 nodes × 10 hours at 0.5 per hour gives a compute cost of 60.
  const double compute = nodes * kWorkerHoursPerNode * rules_.worker_machine_cost_per_hour;
  const double shuffle = shuffle_gb * rules_.dataflow_shuffle_cost_per_gb;
  const double state = rules_.persistent_disk_cost_per_gb_month * state_gb;
  const double total = compute + shuffle + state;

  AnalysisResult result = start_result(*this);
  result.metrics.set("estimated_compute_cost_per_month", compute);
  result.metrics.set("estimated_shuffle_cost_per_month", shuffle);
  result.metrics.set("estimated_state_cost_per_month", state);
  result.metrics.set("estimated_total_cost_per_month", total);

  // The test is strict, so exactly three shuffles make no finding here.
  if (counts.shuffles > kMaxShuffles) {
    Finding f = make_finding(kMultipleShuffles);
    f.title = format_text(kMultipleShuffles.title, counts.shuffles);
    f.estimated_impact = cost_delta(shuffle * kShuffleSavingShare);
    result.findings.push_back(std::move(f));
  }
  if (counts.stateful_pardos > 0) {
    Finding f = make_finding(kStateStorage);
    f.title = format_text(kStateStorage.title, counts.stateful_pardos);
    // The description shows the state cost as format_fixed renders it with 0 decimals, the same
    // value the summary shows.
    f.description = format_text(kStateStorage.description, format_fixed(state, 0));
    f.estimated_impact = cost_delta(state * kStateSavingShare);
    result.findings.push_back(std::move(f));
  }

  result.summary =
      fill_in(kSummary, format_fixed(total, 0), cost_level(total), format_fixed(compute, 0),
              format_fixed(shuffle, 0), format_fixed(state, 0), profile ? kWithProfile : kWithoutProfile);
  // This reflects only whether a profile was supplied, not whether any of its fields were used.
  result.confidence = profile ? 0.75f : 0.55f;
  return result;
}

}  // namespace dadeduzevov
