/*
 * Scores a Beam pipeline's reliability from one survey of its graph. `survey` collects the sink
 * nodes and, only when no ParDo has side outputs, the ParDos whose DoFn name mentions parsing.
 * `analyze` turns these into flags and findings. It then takes 15 points from 100 for each missing
 * flag and each finding, with 0 as the floor. Side outputs anywhere count as error handling for
 * the whole pipeline. A dead-letter queue is any sink whose lower-cased name holds "dead", "error"
 * or "dlq".
 */
#include "core/analyzers/reliability.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

// Output contract. Titles and descriptions holding {} take the DoFn name or
// the sink count where the finding is made.
constexpr FindingText kNoErrorHandling{
    .id = "RELIABILITY_NO_ERROR_HANDLING",
    .severity = RiskSeverity::High,
    .type = FindingType::ReliabilityRisk,
    .title = "'{}' lacks error handling",
    .description =
        "Transform '{}' performs parsing/decoding but has no visible error handling. "
        "Malformed input will cause silent failures or exceptions.",
    .recommendation =
        "Implement one of:\n"
        "1. Try-catch with side output for failed records\n"
        "2. Dead-letter queue pattern\n"
        "3. Graceful fallback value",
    .impact = Impact{std::nullopt, std::nullopt, 0.1},
    .confidence = 0.85f};

constexpr FindingText kNoSink{
    .id = "RELIABILITY_NO_SINK",
    .severity = RiskSeverity::Critical,
    .type = FindingType::ReliabilityRisk,
    .title = "Pipeline has no sink/output",
    .description = "The pipeline processes data but has no output. All data is discarded.",
    .recommendation = "Add a sink operation (WriteToBigQuery, WriteToPubSub, etc.)",
    .impact = Impact{std::nullopt, std::nullopt, 100.0},
    .confidence = 0.99f};

constexpr FindingText kMultipleSinks{
    .id = "RELIABILITY_MULTIPLE_SINKS",
    .severity = RiskSeverity::Low,
    .type = FindingType::ConfigurationIssue,
    .title = "Pipeline has {} sinks (fan-out)",
    .description = "Multiple sinks increase complexity. Ensure all outputs are coordinated.",
    .recommendation = std::nullopt,
    .impact = std::nullopt,
    .confidence = 0.8f};

constexpr std::string_view kSummary = "Reliability score: {}/100 | Error handling: {} | DLQ: {} | Sinks: {}";
// Shown in the summary for a flag that holds, and kNo for one that does not.
constexpr std::string_view kYes = "\xE2\x9C\x93";  // U+2713
constexpr std::string_view kNo = "\xE2\x9C\x97";   // U+2717
constexpr double kPenaltyPoints = 15.0;

// What the checks read, taken in one walk over the graph's node kinds.
struct Survey {
  // Side outputs are the one sign of error handling the graph carries.
  bool side_outputs = false;
  std::vector<const TransformNode*> sinks;
  // Parsing steps, gathered only when no ParDo has side outputs: one
  // anywhere means no step is reported.
  std::vector<std::pair<const TransformNode*, const transform::ParDo*>> parsing;
};

Survey survey(const PipelineIR& ir, const GraphFacts& facts) {
  LowerCaseSearch search;
  Survey s;
  s.side_outputs = facts.counts().side_output_pardos > 0;
  for (std::size_t i = 0; i < facts.node_count(); ++i) {
    const NodeKind kind = facts.kind(i);
    if (kind.is<transform::Sink>()) {
      s.sinks.push_back(&ir.nodes[i]);
    } else if (kind.is<transform::ParDo>() && !s.side_outputs) {
      const TransformNode& node = ir.nodes[i];
      const auto& pardo = std::get<transform::ParDo>(node.node_type);
      // Matches anywhere in the lower-cased DoFn name, so "ParseJson" and "extractor" both count.
      if (search.contains_any(pardo.dofn_name, {"parse", "decode", "extract"}))
        s.parsing.emplace_back(&node, &pardo);
    }
  }
  return s;
}

double flag(bool value) { return value ? 1.0 : 0.0; }

}  // namespace

Result<AnalysisResult> ReliabilityAnalyzer::analyze(const AnalysisContext& context) const {
  const Survey facts = survey(context.pipeline, graph_facts(context));
  const std::vector<const TransformNode*>& sinks = facts.sinks;
  // A separate search buffer from the survey's, used for the sink names.
  LowerCaseSearch search;
  AnalysisResult result = start_result(*this);

  // Error handling and side outputs are one test; both flags always agree.
  const bool error_handling = facts.side_outputs;
  result.metrics.set("has_error_handling", flag(error_handling));
  // One matching sink is enough; with no sinks this is false.
  const bool dead_letter = std::any_of(sinks.begin(), sinks.end(), [&](const TransformNode* sink) {
    return search.contains_any(sink->name, {"dead", "error", "dlq"});
  });
  result.metrics.set("has_dead_letter_queue", flag(dead_letter));
  const bool side_outputs = facts.side_outputs;
  result.metrics.set("has_side_outputs", flag(side_outputs));

  result.findings.reserve(facts.parsing.size() + 1);
  for (const auto& [node, pardo] : facts.parsing) {
    // One finding per parsing ParDo. There are none when side outputs were seen, because survey
    // gathered none.
    result.findings.push_back(make_finding(kNoErrorHandling, node->id, pardo->dofn_name));
  }
  if (sinks.empty()) {
    result.findings.push_back(make_finding(kNoSink));
  } else if (sinks.size() > 1) {
    // All sinks are listed as affected, and the title takes their count: three sinks give
    // "Pipeline has 3 sinks (fan-out)".
    Finding f = make_finding(kMultipleSinks, ids_of(sinks));
    f.title = format_text(kMultipleSinks.title, sinks.size());
    result.findings.push_back(std::move(f));
  }

  // Findings count as penalties too. Example: no side outputs, no dead-letter sink, one sink and
  // two parsing ParDos give 1 + 1 + 2 = 4 penalties and a score of 40. Seven or more penalties
  // reach the floor of 0.
  const std::size_t penalties = (error_handling ? 0 : 1) + (dead_letter ? 0 : 1) + result.findings.size();
  const double score =
      penalties == 0 ? 100.0 : std::max(100.0 - kPenaltyPoints * static_cast<double>(penalties), 0.0);
  result.metrics.set("reliability_score", score);

  // The score is printed without decimals, the two flags as marks, and the sink count last.
  result.summary = fill_in(kSummary, format_fixed(score, 0), error_handling ? kYes : kNo,
                           dead_letter ? kYes : kNo, sinks.size());
  // A fixed confidence, whatever was found.
  result.confidence = 0.75f;
  return result;
}

}  // namespace dadeduzevov
