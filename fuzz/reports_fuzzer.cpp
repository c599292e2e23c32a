// The report writers over the results of a real analysis: the first byte of
// the input picks the road (Beam, Flink, Spark), the rest is carved as for the
// road targets. The JSON report must parse to the same document as the compact
// JSON ("{}" exactly when that cannot be written); the text report must open
// with its header, score and total, and name every analyzer's summary.
#include <fmt/format.h>

#include <algorithm>

#include "core/reporting/json_reporter.h"
#include "core/reporting/text_reporter.h"
#include "fuzz/fuzz_support.h"

namespace dadeduzevov::fuzz {
namespace {

void check_json_report(std::span<const AnalysisResult> results, std::string_view input) {
  const std::string report = JsonReporter().format(results);
  const std::optional<rapidjson::Document> compact = check_compact_json(results, input);
  if (!compact) {
    FUZZ_CHECK(report == "{}", report);
    return;
  }
  FUZZ_CHECK(!report.empty() && report.back() == ']', report);
  const rapidjson::Document pretty = parse_json(report);
  FUZZ_CHECK(pretty == *compact, report);
}

void check_text_report(std::span<const AnalysisResult> results, std::string_view input) {
  const std::string report = TextReporter().format(results);
  std::uint32_t weight = 0;
  for (const AnalysisResult& r : results) {
    for (const Finding& f : r.findings) weight += static_cast<std::uint32_t>(f.severity) + 1;
  }
  const auto score = static_cast<std::uint32_t>(std::min(static_cast<float>(weight) / 50.0f, 100.0f));
  const std::string head =
      fmt::format("=== DaDeduzevov Analysis Report ===\n\nOverall Risk Score: {}/100\nTotal Findings: {}\n\n",
                  score, finding_count(results));
  FUZZ_CHECK(report.starts_with(head), report);
  const std::size_t metrics = report.find("=== Analysis Metrics ===\n\n");
  FUZZ_CHECK(metrics != std::string::npos, report);
  std::size_t at = metrics;
  for (const AnalysisResult& r : results) {
    at = report.find(r.analyzer_name + ": " + r.summary + "\n", at);
    FUZZ_CHECK(at != std::string::npos, r.analyzer_name);
  }
  if (valid_utf8(input)) FUZZ_CHECK(valid_utf8(report), report);
}

}  // namespace
}  // namespace dadeduzevov::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dadeduzevov::fuzz;
  if (size == 0) return 0;
  constexpr Framework kRoads[] = {Framework::Beam, Framework::Flink, Framework::Spark};
  const std::string_view input = as_text(data + 1, size - 1);
  const std::optional<Analysis> analysis = analyze(kRoads[data[0] % 3], carve(input));
  if (!analysis) return 0;
  check_results(*analysis);
  check_json_report(analysis->results, input);
  check_text_report(analysis->results, input);
  return 0;
}
