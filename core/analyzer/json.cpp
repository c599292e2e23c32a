/*
 * Turns analysis results into one JSON array through JsonWriter. write_results reserves an
 * estimated size, then writes each result, its findings and their impacts through nested writers,
 * and finishes the writer. Compact and pretty output share every step but the writer's layout.
 */
#include "core/analyzer/json.h"

#include "core/support/json_writer.h"

namespace dadeduzevov {
namespace {

void write_impact(JsonWriter& w, const Impact& impact) {
  w.begin_object();
  w.member("latency_multiplier", impact.latency_multiplier);
  w.member("cost_delta_monthly", impact.cost_delta_monthly);
  w.member("affected_records_percent", impact.affected_records_percent);
  w.end_object();
}

void write_finding(JsonWriter& w, const Finding& finding) {
  w.begin_object();
  w.member("id", finding.id);
  w.member("severity", to_string(finding.severity));
  w.member("finding_type", to_string(finding.finding_type));
  w.member("title", finding.title);
  w.member("description", finding.description);
  // Absent recommendation and impact are written as explicit nulls below, so every key is present
  // in each finding.
  w.key("affected_nodes");
  w.begin_array();
  for (const std::string& node : finding.affected_nodes) w.string(node);
  w.end_array();
  w.key("recommendation");
  if (finding.recommendation) {
    w.string(*finding.recommendation);
  } else {
    w.null();
  }
  w.key("estimated_impact");
  if (finding.estimated_impact) {
    write_impact(w, *finding.estimated_impact);
  } else {
    w.null();
  }
  w.member("confidence", finding.confidence);
  w.end_object();
}

void write_result(JsonWriter& w, const AnalysisResult& result) {
  w.begin_object();
  w.member("analyzer_name", result.analyzer_name);
  w.member("version", result.version);
  w.key("findings");
  w.begin_array();
  for (const Finding& finding : result.findings) write_finding(w, finding);
  w.end_array();
  w.key("metrics");
  w.begin_object();
  // Members follow the metrics container's iteration order.
  for (const auto& [name, value] : result.metrics) w.member(name, value);
  w.end_object();
  w.member("summary", result.summary);
  w.member("confidence", result.confidence);
  w.end_object();
}

// About the size of the output: the texts as they are plus the fixed part of
// each finding and metric (keys, punctuation, numbers, compact layout). Escapes
// and indentation may pass it; the writer then grows once or twice.
std::size_t estimated_size(std::span<const AnalysisResult> results, JsonWriter::Layout layout) {
  // These constants are rough fixed costs per item, not exact counts.
  constexpr std::size_t kPerFinding = 260, kPerNode = 3, kPerMetric = 28, kPerResult = 160;
  // The two bytes cover the outer array brackets. For example, one result with name 20, version 5,
  // summary 30 and one finding with id 10, title 40, description 100, no recommendation and two
  // 5-byte nodes gives 2+215+410+16 = 643 bytes compact, and 643+160 = 803 pretty.
  std::size_t bytes = 2;
  for (const AnalysisResult& result : results) {
    bytes += kPerResult + result.analyzer_name.size() + result.version.size() + result.summary.size();
    for (const auto& [name, value] : result.metrics) bytes += kPerMetric + name.size();
    for (const Finding& f : result.findings) {
      bytes += kPerFinding + f.id.size() + f.title.size() + f.description.size() +
               (f.recommendation ? f.recommendation->size() : 0);
      for (const std::string& node : f.affected_nodes) bytes += kPerNode + node.size();
    }
  }
  // Pretty output indents every line; a quarter more is its usual share.
  return layout == JsonWriter::Layout::Pretty ? bytes + bytes / 4 : bytes;
}

Result<std::string> write_results(std::span<const AnalysisResult> results, JsonWriter::Layout layout) {
  JsonWriter w(layout);
  // Reserving up front usually avoids regrowth while writing.
  w.reserve(estimated_size(results, layout));
  w.begin_array();
  for (const AnalysisResult& result : results) write_result(w, result);
  w.end_array();
  // finish consumes the writer and yields its text, or an error for text that is not valid UTF-8.
  return std::move(w).finish();
}

}  // namespace

// Public entry points that differ only in the layout passed on.
Result<std::string> write_results_compact(std::span<const AnalysisResult> results) {
  return write_results(results, JsonWriter::Layout::Compact);
}

Result<std::string> write_results_pretty(std::span<const AnalysisResult> results) {
  return write_results(results, JsonWriter::Layout::Pretty);
}

}  // namespace dadeduzevov
