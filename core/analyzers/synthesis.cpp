/*
 * Derives three 0-100 sub-scores (performance, reliability, cost efficiency) from node counts in
 * the graph and the pipeline's deployment settings, blends them into a weighted overall score and
 * maps that score to a verdict. gather collects every input once into Facts, and the three score
 * functions read only Facts. analyze then publishes the four scores as metrics, one
 * executive-summary finding whose severity comes from the verdict, and a one-line summary. An
 * empty graph scores 100, 50 and 100, so its overall is 35 + 17.5 + 30 = 82.5, which is EXCELLENT.
 */
#include "core/analyzers/synthesis.h"

#include <variant>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

// Output contract. Severity and recommendation follow the overall score.
constexpr FindingText kExecutiveSummary{
    .id = "SYNTHESIS_EXECUTIVE_SUMMARY",
    .severity = RiskSeverity::Info,
    .type = FindingType::ConfigurationIssue,
    .title = "DaDeduzevov Analysis Complete",
    .description =
        "Risk Score Breakdown:\n- Performance: {}/100\n- Reliability: {}/100\n"
        "- Cost Efficiency: {}/100",
    .recommendation = std::nullopt,
    .impact = std::nullopt,
    .confidence = 0.9f};
constexpr StaticText kNotReady = "Address critical findings before deploying to production.";
constexpr StaticText kReady = "Pipeline appears ready for production. Monitor metrics after deployment.";
constexpr float kReadyScore = 60.0f;  // below it is not ready

constexpr std::string_view kSummary =
    "DaDeduzevov Executive Summary: Overall Risk Score {}/100 ({}) | Performance {} | "
    "Reliability {} | Cost Efficiency {}";

struct Verdict {
  float at_least;
  std::string_view text;
  RiskSeverity severity;
};
// Checked top-down, and the first threshold the overall reaches wins, so the entries must stay in
// descending order; anything below 40 falls to kCritical.
constexpr Verdict kVerdicts[] = {
    {80.0f, "EXCELLENT - Production Ready", RiskSeverity::Info},
    {60.0f, "GOOD - Minor Issues", RiskSeverity::Low},
    {40.0f, "WARNING - Address Before Production", RiskSeverity::Medium},
};
constexpr Verdict kCritical{0.0f, "CRITICAL - Do Not Deploy", RiskSeverity::Critical};

// What the three scores are computed from. Counts become 32-bit floats
// before any arithmetic.
struct Facts {
  std::size_t nodes = 0;
  NodeCounts counts;
  std::size_t parsing_pardos = 0;
  std::size_t sinks = 0;
  bool streaming = false;  // a Pub/Sub or Kafka source
  const DeploymentConfig* deployment = nullptr;
};

Facts gather(const PipelineIR& ir, const GraphFacts& graph) {
  Facts facts;
  facts.nodes = ir.nodes.size();
  facts.counts = graph.counts();
  facts.streaming = graph.streaming();
  LowerCaseSearch search;
  // Index i of the graph facts is read as ir.nodes[i], so the graph must list nodes in the IR's
  // order. Only ParDo names containing parse, looked for in the lower-cased name, count as parsing
  // steps.
  for (std::size_t i = 0; i < graph.node_count(); ++i) {
    const NodeKind kind = graph.kind(i);
    if (kind.is<transform::ParDo>()) {
      const auto& pardo = std::get<transform::ParDo>(ir.nodes[i].node_type);
      if (search.contains_any(pardo.dofn_name, {"parse"})) ++facts.parsing_pardos;
    } else if (kind.is<transform::Sink>()) {
      ++facts.sinks;
    }
  }
  // This points into the IR's optional, so Facts must not outlive the pipeline it was gathered
  // from.
  if (ir.metadata.deployment_config) facts.deployment = &*ir.metadata.deployment_config;
  return facts;
}

float as_float(std::size_t count) { return static_cast<float>(count); }

float clamp_score(float score) {
  if (score < 0.0f) score = 0.0f;
  if (score > 100.0f) score = 100.0f;
  return score;
}

// Every step below is one 32-bit operation, rounded before the next; the
// target is built without contraction, so no product is fused into a sum.
float performance_score(const Facts& f) {
  const float shuffle_penalty = as_float(f.counts.shuffles) * -10.0f;
  float p = shuffle_penalty + 100.0f;
  // Each node beyond five costs five points: 8 nodes with 2 shuffles give 100 - 20 - 15 = 65
  // before the bonus and the group-by penalty.
  if (f.nodes > 5) {
    const float excess = as_float(f.nodes) - 5.0f;
    const float size_penalty = excess * 5.0f;
    p = p - size_penalty;
  }
  if (f.nodes > 0) {
    // Continuing the example with one CombinePerKey and any GroupByKey: 65 + 10 - 15 = 60. The
    // GroupByKey penalty is flat, not charged per node.
    const float combine_bonus = as_float(f.counts.combine_per_keys) * 10.0f;
    p = p + combine_bonus;
    if (f.counts.group_by_keys > 0) p = p + -15.0f;
  }
  return clamp_score(p);
}

float reliability_score(const Facts& f) {
  // A pipeline with no sink starts at half marks. A streaming source without any windowing step
  // costs a further 20 whatever the node count.
  float r = f.sinks > 0 ? 100.0f : 50.0f;
  if (f.nodes > 0) {
    if (f.counts.stateful_pardos > 0) r = r + -15.0f;
    const float parse_penalty = as_float(f.parsing_pardos) * -10.0f;
    r = r + parse_penalty;
  }
  if (f.streaming && f.counts.windowings == 0) r = r + -20.0f;
  return clamp_score(r);
}

float cost_efficiency_score(const Facts& f) {
  float c = 100.0f;
  if (f.counts.shuffles > 1) {
    const float extra_shuffles = as_float(f.counts.shuffles) - 1.0f;
    const float shuffle_penalty = extra_shuffles * -20.0f;
    c = shuffle_penalty + 100.0f;
  }
  const float state_penalty = as_float(f.counts.stateful_pardos) * -15.0f;
  c = c + state_penalty;
  if (f.deployment != nullptr) {
    if (f.deployment->enable_streaming_engine) c = c + 20.0f;
    const std::optional<std::uint64_t>& min_workers = f.deployment->min_workers;
    // Only 20 or more minimum workers lower the score, by ten for each full ten above ten: 25
    // gives (25 - 10) / 10 = 1, so -10. Streaming Engine adds 20, which clamping caps at 100.
    if (min_workers && *min_workers >= 11) {
      const std::uint64_t tens = (*min_workers - 10) / 10;  // 11 to 19 give 0
      const float idle_penalty = static_cast<float>(tens) * -10.0f;
      c = c + idle_penalty;
    }
  }
  return clamp_score(c);
}

// Not clamped: the weights sum to 1, so it stays within the scores' range.
float overall_score(float p, float r, float c) {
  const float weighted_r = r * 0.35f;
  const float weighted_p = p * 0.35f;
  const float pair = weighted_r + weighted_p;
  const float weighted_c = c * 0.3f;
  return pair + weighted_c;
}

const Verdict& verdict_of(float overall) {
  for (const Verdict& v : kVerdicts) {
    if (overall >= v.at_least) return v;
  }
  return kCritical;
}

std::string whole(float score) { return format_fixed(static_cast<double>(score), 0); }

}  // namespace

Result<AnalysisResult> SynthesisEngine::analyze(const AnalysisContext& context) const {
  const Facts facts = gather(context.pipeline, graph_facts(context));
  const float p = performance_score(facts);
  const float r = reliability_score(facts);
  const float c = cost_efficiency_score(facts);
  const float o = overall_score(p, r, c);
  const Verdict& verdict = verdict_of(o);

  AnalysisResult result = start_result(*this);
  result.metrics.set("overall_risk_score", static_cast<double>(o));
  result.metrics.set("performance_score", static_cast<double>(p));
  result.metrics.set("reliability_score", static_cast<double>(r));
  result.metrics.set("cost_efficiency_score", static_cast<double>(c));

  Finding f = make_finding(kExecutiveSummary);
  f.severity = verdict.severity;
  f.description = format_text(kExecutiveSummary.description, whole(p), whole(r), whole(c));
  // Since kReadyScore equals the GOOD threshold, GOOD and EXCELLENT verdicts get the ready
  // recommendation and the rest get the not-ready one.
  f.recommendation = FindingString(o < kReadyScore ? kNotReady : kReady);
  result.findings.push_back(std::move(f));

  // The summary shows whole numbers, while the metrics keep the full float values.
  result.summary = fill_in(kSummary, whole(o), verdict.text, whole(p), whole(r), whole(c));
  result.confidence = 0.9f;
  return result;
}

}  // namespace dadeduzevov
